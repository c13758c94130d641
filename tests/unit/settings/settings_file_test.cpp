// reglages.json: exact format, round trip, faulty files kept aside, and look
// file names confined to the program's own files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "look_test_support.h"
#include "settings/settings_file.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Status = LoadedSettings::Status;

// Reads a reference file from the test data. A missing one is recorded as a failure and gives an
// empty string; EXPECT is used since ASSERT only works in functions that return void.
std::string data_file(const char* name) {
  auto text = read_file(fs::path(VESK_TEST_DATA) / "settings" / name);
  EXPECT_TRUE(text.has_value()) << name;
  return text.value_or("");
}

class SettingsFileTest : public DataFolderTest {
 protected:
  fs::path file() const { return dir / "reglages.json"; }
  // Writes the text as reglages.json and reads it back. Each call overwrites the settings file but
  // leaves earlier copies kept aside where they are, and the test of the numbered copies builds on
  // that.
  LoadedSettings load_text(const std::string& text) {
    put("reglages.json", text);
    return read_settings_file(file(), dir);
  }
};

TEST(SettingsText, DefaultsAreWrittenWholeInTableOrder) {
  // Compared as text, so the spacing, the order of the members and the presence of every default
  // are all part of the check.
  EXPECT_EQ(settings_text(Settings{}), data_file("defaults.json"));
}

TEST_F(SettingsFileTest, FullFileRoundTripsByteForByte) {
  // Both files must exist before loading: a look file name that is not in the folder is emptied on
  // reading, and the round trip would then no longer match.
  put("fond-4.webm");
  put("logo-2.svg");
  const std::string original = data_file("full.json");
  LoadedSettings l = load_text(original);
  ASSERT_EQ(l.status, Status::Ok);
  EXPECT_TRUE(l.kept_aside.empty());
  const Settings& s = l.settings;
  EXPECT_EQ(s.theme, "perso");
  EXPECT_EQ(s.pinned_exts, (std::vector<std::string>{"zzzz", "aaaa"}));  // a list keeps its order
  EXPECT_EQ(s.ext_sites.at("zzzz"), (std::vector<std::string>{"b.com", "a.com"}));
  // The largest 32-bit value must come through unchanged, without being limited or turned
  // negative.
  EXPECT_EQ(s.vault_lock_min, 4294967295u);
  EXPECT_EQ(s.dl_dir, "/home/léa/Téléchargements");
  ASSERT_EQ(s.my_themes.size(), 2u);
  EXPECT_EQ(s.my_themes[0].name, "Été \"chaud\"");
  EXPECT_EQ(s.my_themes[0].look->bg_image, "fond-4.webm");
  // A saved theme may have colours only; its missing look stays nullopt and is not filled with an
  // empty Look.
  EXPECT_FALSE(s.my_themes[1].look.has_value());
  EXPECT_EQ(s.base_look->logo_size, 120u);
  EXPECT_EQ(s.bg_image, "fond-4.webm");
  EXPECT_EQ(s.logo_image, "logo-2.svg");

  ASSERT_TRUE(save_settings(file(), s).has_value());
  // Equal bytes after loading and saving show that nothing was reordered, reformatted or dropped,
  // including the accents and the escaped quotes.
  EXPECT_EQ(read_file(file()), original);
  EXPECT_EQ(load_settings(file(), dir), s);
}

TEST_F(SettingsFileTest, MissingFileGivesDefaultsAndNoCopy) {
  LoadedSettings l = read_settings_file(file(), dir);
  // An absent file has its own status because it is not a fault: nothing was lost, so there is
  // nothing to keep aside.
  EXPECT_EQ(l.status, Status::Missing);
  EXPECT_EQ(l.settings, Settings{});
  EXPECT_FALSE(has("reglages.json.bad"));
}

// Files that are usable in full.
TEST_F(SettingsFileTest, UsableFilesKeepWhatTheySayAndDefaultTheRest) {
  struct Case {
    std::string text;
    std::function<void(Settings&)> want;  // applied to the defaults
  };
  // Unknown members are skipped at any depth without making the file Partial. "kept" behaves as a
  // set: order and duplicates do not matter, so three entries become two. Members absent from a
  // look read as zero instead of taking the Settings defaults: base_look with only a blur has dim
  // 0, not 25, and its size 0 is then raised to the minimum of 32.
  const std::vector<Case> cases = {
      {"{}", [](Settings&) {}},
      {" \n{\"theme\": \"papier\"}\n ", [](Settings& s) { s.theme = "papier"; }},
      {R"({"theme":"rose","not_ours":{"x":[1,2,{"y":null}]},"my_themes_v2":1})",
       [](Settings& s) { s.theme = "rose"; }},
      {R"({"theme":"rose","x":)" + std::string(120, '[') + std::string(120, ']') + "}",
       [](Settings& s) { s.theme = "rose"; }},  // deep, but within the limit
      {R"({"kept":["example.org","example.com","example.com"]})",
       [](Settings& s) { s.kept = {"example.com", "example.org"}; }},
      {R"({"my_themes":[{"id":2,"name":"A","bg":"#000000","accent":"#ffffff"}]})",
       [](Settings& s) { s.my_themes = {{2, "A", "#000000", "#ffffff", "", std::nullopt}}; }},
      {R"({"base_look":{"bg_blur":3}})",
       [](Settings& s) { s.base_look = Look{"", 3, 0, "", 32}; }},  // logo_size 0 read as 32
      {R"({"bg_version":18446744073709551615,"my_next":4294967295})",
       [](Settings& s) {
         // 18446744073709551615 is the largest 64-bit value; one more is refused as a wrong value
         // in the faulty files test, and the same goes for 4294967295 in a 32-bit member.
         s.bg_version = 18446744073709551615ull;
         s.my_next = 4294967295u;
       }},
      // Out of range values are brought into range, not refused.
      {R"({"bg_blur":1000,"bg_dim":86,"logo_size":5,"audio_volume":101})",
       [](Settings& s) {
         s.bg_blur = 40;
         s.bg_dim = 85;
         s.logo_size = 32;
         s.audio_volume = 100;
       }},
      {R"({"logo_size":4000000000,"base_look":{"logo_size":201,"bg_dim":100,"bg_blur":41}})",
       [](Settings& s) {
         // 4000000000 still fits in 32 bits, so it is limited to 200 rather than refused. Inside
         // the look the same ranges apply: 41 becomes 40, 100 becomes 85 and 201 becomes 200.
         s.logo_size = 200;
         s.base_look = Look{"", 40, 85, "", 200};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    LoadedSettings l = load_text(c.text);
    Settings want;
    c.want(want);
    EXPECT_EQ(l.status, Status::Ok);
    EXPECT_EQ(l.settings, want);
    // The rows share one folder, so a copy wrongly made by one row also shows up in the rows after
    // it; the first failure is the one to look at.
    EXPECT_FALSE(has("reglages.json.bad"));
  }
}

// Files that cannot be used in full: what stays, and the copy kept aside.
TEST_F(SettingsFileTest, FaultyFilesKeepValidValuesAndAreKeptAside) {
  struct Case {
    std::string text;
    Status status;
    std::function<void(Settings&)> want;
  };
  const std::string full = data_file("full.json");
  // The status separates two kinds of damage. Unusable means the text as a whole was refused, so
  // even a valid theme in front of the fault is lost: a repeated member name, at the top or
  // nested, nesting of 200 levels (120 is accepted), or trailing content. Partial means the text
  // parsed and only members with wrong values fell back. An integer too big for its member is
  // Partial, while 1e400, which no double can hold, makes the whole text Unusable.
  const std::vector<Case> cases = {
      {"", Status::Unusable, [](Settings&) {}},
      {full.substr(0, full.size() / 2), Status::Unusable, [](Settings&) {}},  // truncated
      {"not json", Status::Unusable, [](Settings&) {}},
      {"[1,2]", Status::Unusable, [](Settings&) {}},
      {"null", Status::Unusable, [](Settings&) {}},
      {R"({"theme":"papier"} {})", Status::Unusable, [](Settings&) {}},
      {R"({"theme":"papier","theme":"rose"})", Status::Unusable, [](Settings&) {}},
      {R"({"theme":"papier","my_themes":[{"id":1,"name":"a","name":"b"}]})", Status::Unusable,
       [](Settings&) {}},
      {R"({"theme":"papier","x":)" + std::string(200, '[') + std::string(200, ']') + "}",
       Status::Unusable, [](Settings&) {}},
      {"{\"theme\":\"pap\xff\xfe\"}", Status::Unusable, [](Settings&) {}},  // not UTF-8
      // Parsed, but with members of the wrong type: only those are dropped.
      {R"({"theme":"papier","bg_blur":-1,"bg_dim":40})", Status::Partial,
       [](Settings& s) { s.theme = "papier"; s.bg_dim = 40; }},
      {R"({"theme":"papier","bg_blur":"5"})", Status::Partial, [](Settings& s) { s.theme = "papier"; }},
      {R"({"theme":"papier","bg_blur":5.0})", Status::Partial, [](Settings& s) { s.theme = "papier"; }},
      {R"({"theme":"papier","bg_blur":1e2})", Status::Partial, [](Settings& s) { s.theme = "papier"; }},
      {R"({"engine":"qwant","bg_version":18446744073709551616})", Status::Partial,
       [](Settings& s) { s.engine = "qwant"; }},
      {R"({"engine":"qwant","my_theme":4294967296})", Status::Partial,
       [](Settings& s) { s.engine = "qwant"; }},
      {R"({"engine":"qwant","bg_dim":1e400})", Status::Unusable, [](Settings&) {}},  // no such number
      {R"({"lang":"de","theme":null,"autoclean":1})", Status::Partial, [](Settings& s) { s.lang = "de"; }},
      {R"({"kept":["a.com",3,null,"b.com"]})", Status::Partial,
       [](Settings& s) { s.kept = {"a.com", "b.com"}; }},
      {R"({"kept":"a.com","pinned_exts":{},"ext_sites":[]})", Status::Partial, [](Settings&) {}},
      {R"({"ext_sites":{"a":["x.com",1],"b":"y.com"}})", Status::Partial,
       [](Settings& s) { s.ext_sites = {{"a", {"x.com"}}}; }},
      {R"({"base_look":"fond-1.png","my_next":7})", Status::Partial, [](Settings& s) { s.my_next = 7; }},
      {R"({"my_themes":[{"id":"1","name":"x"},7,{"id":2,"name":"y","look":[]},{"id":3,"bg":1}]})",
       Status::Partial, [](Settings& s) {
         // An entry without a numeric id is dropped, as is one that is not an object. With a valid
         // id, a faulty "look" or "bg" costs only that member, so themes 2 and 3 remain.
         s.my_themes = {{2, "y", "", "", "", std::nullopt}, {3, "", "", "", "", std::nullopt}};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    // Each row needs a fresh folder. Otherwise the copies of earlier rows would stay and the next
    // one would be named reglages.json.bad-2.
    TearDown();
    SetUp();
    LoadedSettings l = load_text(c.text);
    Settings want;
    c.want(want);
    EXPECT_EQ(l.status, c.status);
    EXPECT_EQ(l.settings, want);
    EXPECT_EQ(l.kept_aside, dir / "reglages.json.bad");
    // The copy holds the original bytes, even those that are not valid UTF-8, so nothing the
    // person had is lost by the fallback.
    EXPECT_EQ(read_file(dir / "reglages.json.bad"), c.text);
    EXPECT_EQ(read_file(file()), c.text);  // the file itself is left for the next save
  }
}

TEST_F(SettingsFileTest, BadCopiesNeverOverwriteAnOlderOne) {
  load_text("first bad");
  load_text("first bad");  // the same broken file at the next start: no second copy
  EXPECT_FALSE(has("reglages.json.bad-2"));
  load_text("second bad");
  // A different text takes the next free name, and the first copy keeps its content.
  EXPECT_EQ(read_file(dir / "reglages.json.bad"), "first bad");
  EXPECT_EQ(read_file(dir / "reglages.json.bad-2"), "second bad");

  // Fills the remaining names: "bad 3" goes to .bad-3 and so on up to .bad-10, which with .bad and
  // .bad-2 makes ten.
  for (int i = 3; i <= 10; ++i) load_text("bad " + std::to_string(i));
  EXPECT_EQ(read_file(dir / "reglages.json.bad-10"), "bad 10");
  EXPECT_FALSE(has("reglages.json.bad-11"));
  // All ten slots taken: the oldest one goes.
  auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // The copies were all written within moments, so one is dated back a day. Choosing the fourth
  // shows that age decides, not the number in the name.
  fs::last_write_time(dir / "reglages.json.bad-4", old);
  LoadedSettings l = load_text("eleventh");
  EXPECT_EQ(l.kept_aside, dir / "reglages.json.bad-4");
  EXPECT_EQ(read_file(dir / "reglages.json.bad-4"), "eleventh");
  EXPECT_EQ(read_file(dir / "reglages.json.bad"), "first bad");
}

TEST_F(SettingsFileTest, UnreadableFilesAreMovedAsideSoTheNextSaveWorks) {
  // A folder where the file should be.
  fs::create_directory(file());
  LoadedSettings l = read_settings_file(file(), dir);
  EXPECT_EQ(l.status, Status::Unusable);
  EXPECT_EQ(l.kept_aside, dir / "reglages.json.bad");
  // The folder is moved, not copied, which frees the name for the save that follows.
  EXPECT_TRUE(fs::is_directory(dir / "reglages.json.bad"));
  EXPECT_TRUE(save_settings(file(), Settings{}).has_value());

  // Larger than any settings file.
  put("reglages.json", std::string(kSettingsMaxBytes + 1, ' '));
  l = read_settings_file(file(), dir);
  EXPECT_EQ(l.status, Status::Unusable);
  // The first name is taken by the folder moved above, so this one gets the second.
  EXPECT_EQ(l.kept_aside, dir / "reglages.json.bad-2");
  EXPECT_EQ(fs::file_size(dir / "reglages.json.bad-2"), kSettingsMaxBytes + 1);
  // An oversized file is moved away, unlike a faulty but readable one, which stays in place beside
  // its copy.
  EXPECT_FALSE(has("reglages.json"));

  if (::geteuid() != 0) {  // root reads anything
    put("reglages.json", R"({"theme":"rose"})");
    // With no permissions the content cannot be read, so there is nothing to copy; the file can
    // still be renamed, because that depends on the rights of the folder.
    fs::permissions(file(), fs::perms::none);
    l = read_settings_file(file(), dir);
    EXPECT_EQ(l.status, Status::Unusable);
    EXPECT_EQ(l.kept_aside, dir / "reglages.json.bad-3");
  }
}

TEST_F(SettingsFileTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  // The old content is far longer than the new one, so a write over it that did not cut the file
  // would leave a tail of x behind.
  put("reglages.json", std::string(100000, 'x'));
  Settings s;
  s.theme = "minuit";
  ASSERT_TRUE(save_settings(file(), s).has_value());
  EXPECT_EQ(read_file(file()), settings_text(s));
  int entries = 0;
  for (auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++entries;
  }
  // The settings file must be the only entry; a temporary file left behind would make it two.
  EXPECT_EQ(entries, 1);
  // A missing parent folder is reported as an error and not created.
  EXPECT_FALSE(save_settings(dir / "no-such-folder" / "reglages.json", s).has_value());
}

TEST_F(SettingsFileTest, TextsThatAreNotUtf8AreWrittenReplacedNotThrown) {
  Settings s;
  s.dl_dir = "bad\xff";
  ASSERT_TRUE(save_settings(file(), s).has_value());
  // The invalid byte comes back as U+FFFD, which is ef bf bd in UTF-8, so the file on disk stays
  // readable and the rest of the text is kept.
  EXPECT_EQ(load_settings(file(), dir).dl_dir, "bad\xef\xbf\xbd");
}

// A settings file from a restore or an import may name any path: only the
// program's own background and logo files, present in the folder, survive.
TEST_F(SettingsFileTest, LookFileNamesAreConfinedToOwnFilesInTheDataFolder) {
  put("fond-1.png");
  put("logo-3.jpg");
  put("logo.png");
  put("coffre.vesk");
  fs::create_directory(dir / "fond-2.png");
  // The name fits the pattern of a background file, but the link leads elsewhere, so checking the
  // name alone would let it through.
  fs::create_symlink("/etc/hostname", dir / "fond-9.png");
  struct Case { std::string name; bool bg_ok; bool logo_ok; };
  // A name must match the pattern for its own role and be a regular file in the folder; a
  // background name is refused as a logo and the reverse. The empty name means no image and is
  // valid for both. The row with the explicit length 12 keeps a zero byte and an x after
  // "fond-1.png"; read as a C string it would look like the existing file.
  const Case cases[] = {
      {"fond-1.png", true, false},
      {"logo-3.jpg", false, true},
      {"logo.png", false, true},
      {"fond-7.png", false, false},        // not there
      {"fond-2.png", false, false},        // a folder
      {"fond-9.png", false, false},        // a link out of the folder
      {"coffre.vesk", false, false},
      {"reglages.json", false, false},
      {"../fond-1.png", false, false},
      {"/etc/passwd", false, false},
      {"fond-1.png/..", false, false},
      {"fond-..", false, false},
      {std::string("fond-1.png\0x", 12), false, false},
      {"fond-", false, false},
      {"", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is put in every place a look file can be stored, since each of them could later be
    // applied as the current look.
    Json j = {{"bg_image", c.name},
              {"logo_image", c.name},
              {"base_look", {{"bg_image", c.name}, {"logo_image", c.name}}},
              {"my_themes", Json::array({{{"id", 1}, {"look", {{"bg_image", c.name}, {"logo_image", c.name}}}}})}};
    Settings s = load_text(j.dump()).settings;
    EXPECT_EQ(s.bg_image, c.bg_ok ? c.name : "");
    EXPECT_EQ(s.logo_image, c.logo_ok ? c.name : "");
    // s.bg_image was checked against the table just above, so the nested looks only need to agree
    // with it.
    EXPECT_EQ(s.base_look->bg_image, s.bg_image);
    EXPECT_EQ(s.base_look->logo_image, s.logo_image);
    EXPECT_EQ(s.my_themes.at(0).look->bg_image, s.bg_image);
    EXPECT_EQ(s.my_themes.at(0).look->logo_image, s.logo_image);
  }
}

}  // namespace
}  // namespace vesk
