/*
 * Tests the favourites list in memory and the icon files that belong to it. The list tests cover
 * how addresses are compared, how names are made up, and how entries get their ids, move and are
 * dropped. Dropping entries returns the names of icons that are no longer needed, and the icon
 * tests then check that storing and removing by name cannot reach outside the icon folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "favs/favs.h"
#include "favs/icon_files.h"

namespace vesk {
namespace {

// Gives the ids in list order, so one comparison checks both which entries exist and how they are
// arranged.
std::vector<std::uint32_t> ids(const Favs& f) {
  std::vector<std::uint32_t> out;
  for (const Fav& e : f.list) out.push_back(e.id);
  return out;
}

// The query is kept because it can select a different page, so "x?q=1" and "x" remain two
// favourites.
TEST(Favs, AddressKeyIgnoresFragmentTrailingSlashesAndCase) {
  EXPECT_EQ(address_key("https://example.com/#top"), address_key("https://EXAMPLE.com/"));
  EXPECT_EQ(address_key("https://a.b/x///"), "https://a.b/x");
  EXPECT_NE(address_key("https://a.b/x?q=1"), address_key("https://a.b/x"));
}

TEST(Favs, DisplayName) {
  struct Case { const char* name; const char* url; const char* want; } cases[] = {
      {"", "https://www.example.com/a", "Example"},
      {"  ", "https://example.com", "Example"},
      {"  Mon site  ", "https://example.com", "Mon site"},
      {"", "http://localhost:8080/", "Localhost"},
      {"", "https://.", "Site"},
      {"", "pas une adresse", "Site"},
      {"", "file:///tmp/a.html", "Site"},
      {"<b>x</b>", "https://a.b", "<b>x</b>"},  // a name is text: the page draws it as such
  };
  for (const auto& c : cases) EXPECT_EQ(display_name(c.name, c.url), c.want) << c.name << " " << c.url;
  // Sixty characters, counted as characters.
  std::string longer;
  // Each "é" takes two bytes in UTF-8, so 70 of them are cut to 60 characters, or 120 bytes. A
  // limit counted in bytes would give a different size and could split a character.
  for (int i = 0; i < 70; ++i) longer += "é";
  std::string name = display_name(longer, "https://a.b");
  EXPECT_EQ(name.size(), 120u);
}

TEST(Favs, DefaultsAndIdsNeverReused) {
  Favs f = default_favs();
  ASSERT_EQ(ids(f), (std::vector<std::uint32_t>{1, 2, 3}));
  EXPECT_EQ(f.list[1].name, "Discord");
  EXPECT_TRUE(f.list[1].url.ends_with("/app"));
  for (const Fav& e : f.list) EXPECT_TRUE(e.home && !e.star);
  // Removing entry 3 does not turn the counter back, so the next entry gets 4 and not the freed 3.
  f.list.pop_back();
  EXPECT_EQ(favs_add(f, "", "https://example.com", true, false), 4u);
  f.next = 0;  // a zero counts as one
  EXPECT_EQ(favs_add(f, "x", "https://x.y", true, false), 1u);
  EXPECT_EQ(f.next, 2u);
}

TEST(Favs, MoveBeforeAnotherOrToTheEnd) {
  struct Case { std::uint32_t id; std::optional<std::uint32_t> before; std::vector<std::uint32_t> want; } cases[] = {
      {3, 1, {3, 1, 2, 4}},
      {1, std::nullopt, {2, 3, 4, 1}},
      {2, 99, {1, 3, 4, 2}},   // an unknown "before" is the end
      {99, 1, {1, 2, 3, 4}},   // an unknown entry moves nothing
      {2, 2, {1, 3, 4, 2}},    // before itself: it is gone from the list first
  };
  for (const auto& c : cases) {
    Favs f;
    // A new list hands out the ids 1 to 4. Moving 3 before 1 first takes it out, leaving 1, 2, 4,
    // and then inserts it to give 3, 1, 2, 4.
    for (int i = 0; i < 4; ++i) favs_add(f, "", "https://a" + std::to_string(i) + ".b", true, false);
    favs_move(f, c.id, c.before);
    EXPECT_EQ(ids(f), c.want) << c.id;
  }
}

TEST(Favs, DropUnusedKeepsStarredOrHomeAndNamesTheIconsToDelete) {
  Favs f;
  favs_add(f, "", "https://a.b", true, false);
  favs_add(f, "", "https://c.d", false, true);
  favs_add(f, "", "https://e.f", false, false);
  favs_add(f, "", "https://g.h", false, false);
  // Entries 3 and 4 are both dropped, but only 3 has an icon, so the result must not hold an empty
  // name for 4.
  f.list[2].icon = "3.png";
  auto icons = drop_unused(f);
  EXPECT_EQ(ids(f), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(icons, std::vector<std::string>{"3.png"});
  EXPECT_EQ(home_count(f), 1u);
  EXPECT_EQ(favs_find_by_url(f, "HTTPS://C.D/#x")->id, 2u);
}

TEST(IconFiles, OnlyOurOwnNames) {
  // A valid name is an optional "g", up to ten digits and a known lower-case extension. The eleven
  // digits of "12345678901.png" are one too many.
  for (const char* ok : {"1.png", "g12.ico", "4294967294.webp", "7.jpg", "g1.gif"})
    EXPECT_TRUE(is_icon_name(ok)) << ok;
  for (const char* bad : {"", ".png", "g.png", "1.svg", "1.png.png", "../1.png", "1/2.png", "gg1.png",
                          "12345678901.png", "reglages.json", "1.PNG", "coffre.vesk", "-1.png"})
    EXPECT_FALSE(is_icon_name(bad)) << bad;
}

TEST(IconFiles, StoreAndRemoveStayInTheFolder) {
  auto dir = std::filesystem::path(testing::TempDir()) / "icones-test";
  // The folder names are fixed, so leftovers of an earlier run have to go: an existing 6.png would
  // make create_symlink throw. The icon folder is not created again here, which leaves that to
  // store_icon.
  std::filesystem::remove_all(dir);
  auto outside = dir.parent_path() / "icones-test-outside";
  std::filesystem::remove_all(outside);
  std::filesystem::create_directories(outside);
  { std::ofstream(outside / "keep.png") << "x"; }

  EXPECT_TRUE(store_icon(dir, "5.png", "bytes"));
  EXPECT_TRUE(std::filesystem::exists(dir / "5.png"));
  EXPECT_FALSE(store_icon(dir, "../icones-test-outside/keep.png", "bytes"));
  remove_icon(dir, "../icones-test-outside/keep.png");
  EXPECT_TRUE(std::filesystem::exists(outside / "keep.png"));
  // A link in the folder is replaced, never written through.
  std::filesystem::create_symlink(outside / "keep.png", dir / "6.png");
  EXPECT_TRUE(store_icon(dir, "6.png", "new"));
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "6.png"));
  std::ifstream in(outside / "keep.png");
  // The old content shows that the new bytes did not go through the link into the outside file.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "x");
  remove_icon(dir, "5.png");
  EXPECT_FALSE(std::filesystem::exists(dir / "5.png"));
}

}  // namespace
}  // namespace vesk
