/*
 * Checks the helpers that save, copy, move and clean up files, and those that judge file names and
 * media types. The disk tests work on real files, each in a temporary folder that goes when its
 * scope ends. Several of them list the whole folder afterwards, so a temporary file left behind
 * fails the test just as wrong content does.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "util/file_names.h"
#include "util/files.h"
#include "util/media_types.h"

namespace vesk {
namespace {

// A folder of its own for each instance, deleted with its contents at the end of the scope. The
// process id separates test processes and the counter separates instances within one; the counter
// is not atomic, so create instances from one thread at a time.
struct TempDir {
  TempDir() {
    path = fs::temp_directory_path() / ("vesk-files-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
  static inline int n = 0;
};

// Sorted because a directory iterator gives names in no set order, so callers can compare with a
// fixed list.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WriteFileAtomic, LeavesOnlyTheTargetBehind) {
  TempDir t;
  // Twenty saves in a row, then four threads saving the same file at once:
  // one temporary name per file, and never a copy left beside it.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(write_file_atomic(t.path / "coffre.vesk", std::to_string(i)));
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      // Each thread writes its own letter and length: thread 0 saves 1000 times a, thread 2 saves
      // 3000 times c. Results are ignored here; what counts is the file found after the joins.
      for (int i = 0; i < 50; ++i) (void)write_file_atomic(t.path / "coffre.vesk", std::string(1000 * (w + 1), 'a' + w));
    });
  for (auto& w : writers) w.join();
  EXPECT_EQ(names_in(t.path), std::vector<std::string>{"coffre.vesk"});
  std::string last = *read_file(t.path / "coffre.vesk");
  // An empty file would pass the comparison below, so it is ruled out first.
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last, std::string(last.size(), last[0]));  // one save whole, never two mixed
}

TEST(WriteFileAtomic, SavesThroughASymbolicLink) {
  TempDir t;
  fs::create_directories(t.path / "dotfiles");
  ASSERT_TRUE(write_file_atomic(t.path / "dotfiles" / "reglages.json", "old"));
  // The target is relative, so it is resolved from the link's own folder and not from the working
  // directory.
  fs::create_symlink("dotfiles/reglages.json", t.path / "reglages.json");
  ASSERT_TRUE(write_file_atomic(t.path / "reglages.json", "new"));
  // A save that renamed its temporary file over the link would leave a regular file here and the
  // old text in dotfiles.
  EXPECT_TRUE(fs::is_symlink(t.path / "reglages.json"));
  EXPECT_EQ(read_file(t.path / "dotfiles" / "reglages.json"), "new");
}

// A copy lands whole under its name or not at all; without replacing, a
// name already taken is left as it was.
TEST(CopyFileAtomic, WholeOrNothing) {
  struct Case {
    const char* what;
    bool source_there;
    const char* target_before;  // nullptr: no file there
    bool replace;
    bool copied;
  };
  const Case cases[] = {
      {"new name", true, nullptr, true, true},
      {"over a file", true, "old", true, true},
      {"never over a file", true, "old", false, false},
      {"new name, not replacing", true, nullptr, false, true},
      {"no source", false, "old", true, false},
  };
  const std::string big(300000, 'b');  // more than one read
  for (const Case& c : cases) {
    TempDir t;
    if (c.source_there) std::ofstream(t.path / "from") << big;
    if (c.target_before) std::ofstream(t.path / "to") << c.target_before;
    auto r = copy_file_atomic(t.path / "from", t.path / "to", c.replace);
    EXPECT_EQ(r.has_value(), c.copied) << c.what;
    if (!c.copied) {
      EXPECT_FALSE(r.error().empty()) << c.what;
    }
    EXPECT_EQ(read_file(t.path / "to"),
              c.copied ? std::optional<std::string>(big)
                       : c.target_before ? std::optional<std::string>(c.target_before) : std::nullopt)
        << c.what;
    // Built in the sorted order names_in gives, "from" before "to". For "no source" over an old
    // file, just "to" is left.
    std::vector<std::string> want{"to"};
    if (c.source_there) want.insert(want.begin(), "from");
    if (!c.copied && !c.target_before) want.pop_back();
    EXPECT_EQ(names_in(t.path), want) << c.what;  // no temporary file left
  }
}

TEST(MoveNoReplace, NeverTakesANameThatIsThere) {
  TempDir t;
  std::ofstream(t.path / "a") << "a";
  std::ofstream(t.path / "b") << "b";
  int err = 0;
  EXPECT_FALSE(move_no_replace(t.path / "a", t.path / "b", err));
  EXPECT_EQ(err, EEXIST);
  EXPECT_EQ(read_file(t.path / "b"), "b");
  EXPECT_TRUE(move_no_replace(t.path / "a", t.path / "c", err));
  // The first move failed without losing its source, or the second could not have turned a into c.
  EXPECT_EQ(names_in(t.path), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(read_file(t.path / "c"), "a");
}

TEST(RemoveTempLeftovers, RemovesOnlyOurOwnTemporaryFiles) {
  TempDir t;
  // The first two are the ones to go: a name ending in .tmp, and one with digits after .tmp-.
  // Letters there, as in notes.tmp-abc, or nothing, as in a.tmp-, keep the file.
  for (const char* name : {"reglages.json.tmp", "coffre.vesk.tmp-123456789", "reglages.json",
                           "coffre.vesk", "notes.tmp-abc", "a.tmp-"})
    std::ofstream(t.path / name) << "x";
  fs::create_directories(t.path / "ext.tmp");  // a folder is not a saved file
  fs::create_symlink("reglages.json", t.path / "link.tmp");
  EXPECT_EQ(remove_temp_leftovers(t.path), 2u);
  EXPECT_EQ(names_in(t.path), (std::vector<std::string>{"a.tmp-", "coffre.vesk", "ext.tmp", "link.tmp",
                                                        "notes.tmp-abc", "reglages.json"}));
}

TEST(SafeName, OnlyOnePlainComponentNamesAFile) {
  for (std::string_view ok : std::initializer_list<std::string_view>{"reglages.json", "fond-1.mp4", "..hidden", "a..b", "été.png", std::string_view("x", 1)})
    EXPECT_TRUE(is_safe_name(ok)) << ok;
  // One byte more than the 255 that Linux file systems commonly allow for a name.
  const std::string long_name(256, 'a');
  // The explicit length of 3 keeps the zero byte in the view; built from the literal alone it
  // would stop there and be the good name "a".
  for (std::string_view bad : std::initializer_list<std::string_view>{"", ".", "..", "../x", "a/b", "a\\b", "/etc", std::string_view("a\0b", 3),
                               std::string_view("a\nb"), std::string_view("a\x7f"), std::string_view(long_name)})
    EXPECT_FALSE(is_safe_name(bad)) << bad;

  TempDir t;
  ASSERT_TRUE(write_file_atomic(t.path / "logo.png", "x"));
  fs::create_symlink("logo.png", t.path / "lien.png");
  fs::create_directories(t.path / "dossier");
  EXPECT_TRUE(is_regular_file_in(t.path, "logo.png"));
  // lien.png leads to a regular file in the same folder and is still refused, because the link
  // itself is what is judged.
  for (const char* no : {"lien.png", "dossier", "absent.png", "../logo.png"})
    EXPECT_FALSE(is_regular_file_in(t.path, no)) << no;
}

TEST(MediaTypes, OneTableForTypesAndVideos) {
  struct Case {
    const char* name;
    const char* mime;
    bool video;
  } cases[] = {{"fond-1.JPG", "image/jpeg", false}, {"logo.svg", "image/svg+xml", false},
               {"fond-2.webm", "video/webm", true}, {"mp4", "video/mp4", true},
               {"fond.ogv", "video/ogg", true},     {"sans-extension", "image/png", false}};
  // Case does not matter in an extension, as fond-1.JPG shows. mime_of takes a bare "mp4" as an
  // extension and falls back to image/png for sans-extension, whereas served_type_of below gives a
  // bare "js" the general binary type.
  for (const Case& c : cases) {
    EXPECT_EQ(mime_of(c.name), c.mime) << c.name;
    EXPECT_EQ(is_video_name(c.name), c.video) << c.name;
  }
  // Pages served from the data folder: their own files first, then media;
  // nothing is guessed for an unknown or missing extension.
  const std::pair<const char*, const char*> served[] = {
      {"popup.HTML", "text/html; charset=utf-8"}, {"a/b.js", "text/javascript; charset=utf-8"},
      {"i.webp", "image/webp"}, {"clip.webm", "video/webm"}, {"x.exe", "application/octet-stream"},
      {"js", "application/octet-stream"}, {"README", "application/octet-stream"}};
  for (auto [name, mime] : served) EXPECT_EQ(served_type_of(name), mime) << name;
}

}  // namespace
}  // namespace vesk
