// Background and logo files: names, copies into the data folder, clean-up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <latch>
#include <set>
#include <thread>

#include "look_test_support.h"
#include "settings/look_commands.h"
#include "settings/look_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A directory iterator gives entries in no defined order, so the names are sorted before they are
// compared with a fixed list. Subfolders are listed by name but not entered.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LookExtension, LowerCasedOrPng) {
  struct Case { const char* path; const char* ext; };
  // Only what follows the last dot of the file name counts: "a.tar.GZ" gives "gz", while the dot
  // in "dir.d/file" belongs to a folder. A leading dot, an empty ending, an overlong one, or one
  // with a space, a sign or a non-ASCII letter falls back to "png".
  const Case cases[] = {
      {"/home/a/Photo.JPG", "jpg"}, {"clip.Mp4", "mp4"},       {"a.tar.GZ", "gz"},
      {"noext", "png"},             {"/x/.hidden", "png"},      {"x.", "png"},
      {"x.<b>", "png"},             {"x.verylongext", "png"},   {"dir.d/file", "png"},
      {"x.jp g", "png"},            {"x.\xc3\xa9", "png"},
  };
  for (const auto& c : cases) EXPECT_EQ(look_extension(c.path), c.ext) << c.path;
}

TEST(LookFileName, OnlyTheProgramsOwnNames) {
  EXPECT_TRUE(is_look_file_name("fond-12.webm", LookKind::Background));
  EXPECT_TRUE(is_look_file_name("logo-1.png", LookKind::Logo));
  // A logo name without a number is accepted too, but "logos.png" is not: sharing the first
  // letters is not enough.
  EXPECT_TRUE(is_look_file_name("logo.png", LookKind::Logo));
  EXPECT_FALSE(is_look_file_name("logo-1.png", LookKind::Background));
  EXPECT_FALSE(is_look_file_name("fond-1.png", LookKind::Logo));
  EXPECT_FALSE(is_look_file_name("logos.png", LookKind::Logo));
  EXPECT_FALSE(is_look_file_name("fond-1 .png", LookKind::Background));
  EXPECT_FALSE(is_look_file_name("fond-a/../../x", LookKind::Background));
}

class LookFolderTest : public DataFolderTest {};

TEST_F(LookFolderTest, FreeNameSkipsEverythingThatExists) {
  put("fond-4.jpg");
  // A folder and a link whose target does not exist also occupy a name. A check that followed the
  // link would find nothing and wrongly call fond-6.jpg free. Starting from 4, the names 4, 5 and
  // 6 are taken, so 7 is the answer.
  fs::create_directory(dir / "fond-5.jpg");
  fs::create_symlink("nowhere", dir / "fond-6.jpg");
  put("fond-7.png");  // another extension does not block
  EXPECT_EQ(free_look_name(dir, "fond", 4, "jpg"), "fond-7.jpg");
  // A start number of 0 is treated as 1, and the numbers of "fond" and "logo" are looked up
  // separately.
  EXPECT_EQ(free_look_name(dir, "fond", 0, "jpg"), "fond-1.jpg");
  EXPECT_EQ(free_look_name(dir, "logo", 4, "jpg"), "logo-4.jpg");
}

TEST_F(LookFolderTest, PickedBackgroundIsCopiedUnderTheNextFreeName) {
  fs::path src_dir = dir / "elsewhere";
  fs::create_directory(src_dir);
  ASSERT_TRUE(write_file_atomic(src_dir / "Photo.JPG", "jpeg bytes").has_value());
  put("fond-4.jpg", "older");
  Settings s;
  // The search for a name starts one above the version, here at 4. Since fond-4.jpg exists, the
  // copy becomes fond-5.jpg, while the version only moves to 4: the number in the name and the
  // version need not agree.
  s.bg_version = 3;
  // The work goes in three steps: the pick is made from the settings, the copy needs only that
  // pick and the folder, and background_copied then records the outcome. The settings are
  // therefore not touched while the file is being copied.
  LookPick pick = background_pick(s, src_dir / "Photo.JPG");
  auto copied = copy_look_file(pick, dir);
  ASSERT_TRUE(copied.has_value()) << copied.error();
  EXPECT_EQ(*copied, "fond-5.jpg");
  EXPECT_EQ(read_file(dir / "fond-5.jpg"), "jpeg bytes");
  EXPECT_EQ(read_file(dir / "fond-4.jpg"), "older");
  background_copied(s, copied);
  EXPECT_EQ(s.bg_version, 4u);
  EXPECT_EQ(s.bg_image, "fond-5.jpg");

  ASSERT_TRUE(write_file_atomic(src_dir / "sans-extension", "png bytes").has_value());
  auto logo = copy_look_file(logo_pick(s, src_dir / "sans-extension"), dir);
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(*logo, "logo-1.png");
}

TEST_F(LookFolderTest, FilesThatCannotBeCopiedLeaveNothingBehind) {
  fs::path src_dir = dir / "elsewhere";
  fs::create_directory(src_dir);
  ASSERT_TRUE(write_file_atomic(src_dir / "vide.png", "").has_value());
  fs::create_directory(src_dir / "dossier.png");
  // Opening a pipe for reading normally blocks until a writer appears, so the file's type has to
  // be found out without waiting on it.
  ASSERT_EQ(::mkfifo((src_dir / "tube.png").c_str(), 0600), 0);  // must not hang
  {
    // Writing one byte at offset kMaxLogoBytes makes the file exactly one byte larger than the
    // cap, without filling the space before it. The inner block closes the stream, so the full
    // size is on disk before any copy is tried.
    std::ofstream big(src_dir / "grand.png");
    big.seekp(static_cast<std::streamoff>(kMaxLogoBytes));
    big.put('x');
  }
  Settings s;
  struct Case { LookPick pick; const char* error; };
  const Case cases[] = {
      {background_pick(s, src_dir / "parti.png"), "No such file or directory"},
      {background_pick(s, src_dir / "vide.png"), "le fichier est vide"},
      {background_pick(s, src_dir / "dossier.png"), "ce n'est pas un fichier"},
      {background_pick(s, src_dir / "tube.png"), "ce n'est pas un fichier"},
      {logo_pick(s, src_dir / "grand.png"), "le fichier est trop gros"},
  };
  for (const auto& c : cases) {
    auto r = copy_look_file(c.pick, dir);
    ASSERT_FALSE(r.has_value()) << c.pick.source;
    EXPECT_EQ(r.error(), c.error) << c.pick.source;
  }
  // Only the source folder remains: a failed copy leaves neither a target file nor a temporary
  // one.
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"elsewhere"});
  // The background has no size cap: the same large file is accepted.
  EXPECT_TRUE(copy_look_file(background_pick(s, src_dir / "grand.png"), dir).has_value());
}

TEST_F(LookFolderTest, OverlappingCopiesNeverShareAName) {
  fs::path src_dir = dir / "elsewhere";
  fs::create_directory(src_dir);
  constexpr int kCopies = 24;
  std::vector<LookPick> picks;
  Settings s;  // every pick made before any copy ends: the same start number
  for (int i = 0; i < kCopies; ++i) {
    std::string name = "v" + std::to_string(i) + ".webm";
    ASSERT_TRUE(write_file_atomic(src_dir / name, "video " + std::to_string(i)).has_value());
    picks.push_back(background_pick(s, src_dir / name));
  }
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so no lock is needed and no element moves.
  std::vector<Result<std::string>> results(kCopies, fail("not run"));
  std::latch start(kCopies);
  std::vector<std::thread> threads;
  for (int i = 0; i < kCopies; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();  // all at once, so that they race for the name
      results[i] = copy_look_file(picks[i], dir);
    });
  for (auto& t : threads) t.join();
  // A set keeps equal names once, so the final size reaches 24 only if all the names differ.
  // Reading each file back also shows that no copy overwrote another.
  std::set<std::string> names;
  for (int i = 0; i < kCopies; ++i) {
    ASSERT_TRUE(results[i].has_value()) << results[i].error();
    names.insert(*results[i]);
    EXPECT_EQ(read_file(dir / *results[i]), "video " + std::to_string(i));
  }
  EXPECT_EQ(names.size(), std::size_t(kCopies));
}

TEST_F(LookFolderTest, CleanRemovesOnlyUnusedLookFiles) {
  for (const char* n : {"fond-1.png", "fond-2.png", "fond-3.webm", "logo.png", "logo-3.png",
                        "logo-4.png", "logo-5.png", "fondue.txt", "logos.txt", "coffre.vesk",
                        "reglages.json", ".copie-0123"})
    put(n);
  // This folder and the link below carry valid background names that nothing uses, yet both stay:
  // the clean-up removes regular files only.
  fs::create_directory(dir / "fond-9.png");
  fs::create_symlink("/etc/hostname", dir / "fond-8.png");
  Settings s;
  // A file is kept when the current look, base_look or the look of a saved theme names it. Here
  // that covers fond-1, logo-4, fond-3 and logo-3, so fond-2.png, logo.png and logo-5.png are the
  // ones to go.
  s.bg_image = "fond-1.png";
  s.base_look = Look{"", 0, 0, "logo-4.png", 84};
  s.my_themes = {{1, "a", "", "", "", Look{"fond-3.webm", 0, 0, "logo-3.png", 84}},
                 {2, "b", "", "", "", std::nullopt}};
  clean_look_files(s, dir);
  EXPECT_EQ(names_in(dir),
            (std::vector<std::string>{".copie-0123", "coffre.vesk", "fond-1.png", "fond-3.webm",
                                      "fond-8.png", "fond-9.png", "fondue.txt", "logo-3.png",
                                      "logo-4.png", "logos.txt", "reglages.json"}));
  clean_look_files(s, dir / "missing");  // errors are ignored

  // Temporary copies are left alone by clean_look_files, as the list above shows, and have their
  // own clean-up.
  remove_stale_copies(dir);
  EXPECT_FALSE(has(".copie-0123"));
}

TEST(CurrentLook, AdoptGivesItBack) {
  Settings s;
  s.bg_image = "fond-2.png";
  s.bg_blur = 7;
  s.bg_dim = 30;
  s.logo_image = "logo-1.png";
  s.logo_size = 150;
  Look l = current_look(s);
  EXPECT_EQ(l, (Look{"fond-2.png", 7, 30, "logo-1.png", 150}));
  Settings t;
  // Both image names change from empty to a file name, so each version goes up from 0 to 1.
  // Adopting the same look again changes no name and therefore no version.
  adopt_look(t, l);
  EXPECT_EQ(current_look(t), l);
  EXPECT_EQ(t.bg_version, 1u);
  EXPECT_EQ(t.logo_version, 1u);
  adopt_look(t, l);  // the same names: versions stay
  EXPECT_EQ(t.bg_version, 1u);
  EXPECT_EQ(t.logo_version, 1u);
}

}  // namespace
}  // namespace vesk
