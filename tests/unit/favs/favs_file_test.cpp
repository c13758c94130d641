/*
 * Covers saving the favourites as JSON and loading them again, above all from damaged files. Each
 * test writes text into its own folder, loads it with read_favs_file, then checks the status, the
 * entries, the next id and the copy kept aside. Ok means that nothing was lost, Partial that some
 * of the content was dropped, and Unusable that the default list was loaded instead. The exact
 * output format is pinned as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "favs/favs_file.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class FavsFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel out of each other's
    // folders. Leftovers under the same name are removed first.
    dir_ = fs::path(testing::TempDir()) / ("favs-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  fs::path file() const { return dir_ / "favoris.json"; }
  void put(std::string_view text) { std::ofstream(file(), std::ios::binary) << text; }
  std::string text() const { return read_file(file()).value_or(""); }
  fs::path dir_;
};

TEST_F(FavsFile, WritesTheExactFormatAndReadsItBack) {
  Favs f;
  f.next = 8;
  f.list.push_back({7, "Été \"x\"", "https://a.b/", true, false, "7.png", true});
  ASSERT_TRUE(save_favs_file(file(), f));
  EXPECT_EQ(text(),
            "{\n  \"next\": 8,\n  \"list\": [\n    {\n      \"id\": 7,\n      \"name\": \"Été \\\"x\\\"\",\n"
            "      \"url\": \"https://a.b/\",\n      \"star\": true,\n      \"home\": false,\n"
            "      \"icon\": \"7.png\",\n      \"tried\": true\n    }\n  ]\n}");
  // Comparing the text of the reloaded list with the file covers every member at once, including
  // the escaped quotes and the accented letter.
  LoadedFavs back = read_favs_file(file());
  EXPECT_EQ(back.status, LoadedFavs::Status::Ok);
  EXPECT_EQ(favs_text(back.favs), text());
}

TEST_F(FavsFile, MissingMembersTakeTheirDefaults) {
  // Only id, name and url are given, in another order than the one saved. Absent optional members
  // do not lower the status to Partial.
  put(R"({"next": 3, "list": [{"url": "https://a.b", "name": "A", "id": 2}]})");
  LoadedFavs l = read_favs_file(file());
  EXPECT_EQ(l.status, LoadedFavs::Status::Ok);
  ASSERT_EQ(l.favs.list.size(), 1u);
  const Fav& f = l.favs.list[0];
  EXPECT_TRUE(!f.star && !f.home && !f.tried && f.icon.empty());
}

TEST_F(FavsFile, FaultyFiles) {
  std::string many = R"({"next": 1, "list": [)";
  for (int i = 1; i <= 3000; ++i) many += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"n","url":"https://a.b","home":true})";
  many += "]}";
  // A missing url makes the whole file unusable, but a name of the wrong type costs only its
  // entry, and a bad "star" not even that. The next id is raised above the highest one loaded:
  // "next" 2 with id 40 gives 41, and an unreadable "next" with id 6 gives 7.
  struct Case {
    const char* what;
    std::string text;
    LoadedFavs::Status status;
    std::vector<std::uint32_t> ids;  // what is loaded
    std::uint32_t next;
  } cases[] = {
      {"empty", "", LoadedFavs::Status::Unusable, {1, 2, 3}, 4},
      {"truncated", R"({"next": 2, "list": [{"id": 1, "na)", LoadedFavs::Status::Unusable, {1, 2, 3}, 4},
      {"not an object", "[1, 2]", LoadedFavs::Status::Unusable, {1, 2, 3}, 4},
      {"list of wrong type", R"({"next": 2, "list": {}})", LoadedFavs::Status::Unusable, {1, 2, 3}, 4},
      {"entry without its address", R"({"next": 9, "list": [{"id": 1, "name": "a", "url": "https://a.b"}, {"id": 2, "name": "b"}]})",
       LoadedFavs::Status::Unusable, {1, 2, 3}, 4},
      {"duplicate key", R"({"next": 2, "next": 3, "list": []})", LoadedFavs::Status::Unusable, {1, 2, 3}, 4},
      {"duplicate ids: the first is kept",
       R"({"next": 9, "list": [{"id": 5, "name": "a", "url": "https://a.b"}, {"id": 5, "name": "b", "url": "https://c.d"}]})",
       LoadedFavs::Status::Partial, {5}, 9},
      {"huge, zero and negative ids are dropped",
       R"({"next": 9, "list": [{"id": 99999999999, "name": "a", "url": "u"}, {"id": 0, "name": "a", "url": "u"}, {"id": -3, "name": "a", "url": "u"}, {"id": 4, "name": "a", "url": "u"}]})",
       LoadedFavs::Status::Partial, {4}, 9},
      {"wrong types", R"({"next": "x", "list": [{"id": 4, "name": 5, "url": "u"}, {"id": 6, "name": "n", "url": "u", "star": "yes"}]})",
       LoadedFavs::Status::Partial, {6}, 7},
      {"next behind the ids", R"({"next": 2, "list": [{"id": 40, "name": "a", "url": "u"}]})",
       LoadedFavs::Status::Ok, {40}, 41},
      {"a foreign icon name", R"({"next": 2, "list": [{"id": 1, "name": "a", "url": "u", "icon": "../reglages.json", "tried": true}]})",
       LoadedFavs::Status::Partial, {1}, 2},
      {"thousands of entries", many, LoadedFavs::Status::Ok, {}, 3001},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case in an empty folder, so a copy kept aside by an earlier one cannot be
    // mistaken for its own.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    put(c.text);
    LoadedFavs l = read_favs_file(file());
    EXPECT_EQ(l.status, c.status);
    // An empty id list stands for the case with 3000 entries, where only the count is compared.
    if (!c.ids.empty()) {
      std::vector<std::uint32_t> got;
      for (const Fav& f : l.favs.list) got.push_back(f.id);
      EXPECT_EQ(got, c.ids);
    } else {
      EXPECT_EQ(l.favs.list.size(), 3000u);
    }
    EXPECT_EQ(l.favs.next, c.next);
    // The entry with the foreign icon name survives, but the name has to be blanked:
    // "../reglages.json" would point outside the icon folder.
    for (const Fav& f : l.favs.list) EXPECT_TRUE(f.icon.empty() || f.icon == "7.png");
    // What could not be read whole is kept aside before any save replaces it.
    if (c.status == LoadedFavs::Status::Partial || c.status == LoadedFavs::Status::Unusable) {
      ASSERT_FALSE(l.kept_aside.empty());
      // The fallback is "?" and not an empty string because the "empty" case expects an empty
      // copy. With "" a copy that could not be read would pass there.
      EXPECT_EQ(read_file(l.kept_aside).value_or("?"), c.text);
    }
  }
}

TEST_F(FavsFile, AFolderInItsPlaceIsMovedAside) {
  // Puts a folder where the file belongs. Loading has to move it out of the way, or the save at
  // the end could not create the file.
  fs::create_directories(file());
  LoadedFavs l = read_favs_file(file());
  EXPECT_EQ(l.status, LoadedFavs::Status::Unusable);
  EXPECT_EQ(l.favs.list.size(), 3u);
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_TRUE(save_favs_file(file(), l.favs));
}

}  // namespace
}  // namespace vesk
