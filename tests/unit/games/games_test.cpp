// The shortcut list's rules: defaults, kinds, adding, moving, renaming,
// removing.
#include <gtest/gtest.h>

#include <set>

#include "games/games.h"
#include "games/launchers.h"

namespace vesk {
namespace {

// Checks the rules of the shortcut list in memory: each test starts from an empty Games or from
// default_games, changes it through the add, move, rename and remove functions, then looks at ids,
// names and order. Ids tie the calls together: add_game takes them from Games::next, and finding,
// moving, renaming and removing go by id and not by position. The kind of a shortcut is worked out
// from its path and key. The last test checks the launcher table that add_launcher and game_kind
// depend on.
std::vector<std::string> names(const Games& g) {
  std::vector<std::string> out;
  for (const Game& x : g.list) out.push_back(x.name);
  return out;
}

TEST(Games, DefaultsAreSixLaunchersWithIdsOneToSix) {
  Games g = default_games();
  EXPECT_EQ(names(g), (std::vector<std::string>{"Steam", "Discord", "Epic Games", "Battle.net", "Twitch", "Roblox"}));
  for (std::size_t i = 0; i < g.list.size(); ++i) {
    EXPECT_EQ(g.list[i].id, i + 1);
    EXPECT_FALSE(g.list[i].url.empty());
    EXPECT_FALSE(g.list[i].web);
  }
  // Ids 1 to 6 are in use, so the new shortcut takes 7 and next moves on to 8.
  EXPECT_EQ(add_game(g).id, 7u);
  EXPECT_EQ(g.next, 8u);
}

TEST(Games, AddGameTakesNextAndTreatsZeroAsOne) {
  Games g;
  g.next = 0;
  EXPECT_EQ(add_game(g).id, 1u);
  EXPECT_EQ(g.next, 2u);
}

TEST(Games, LauncherIsAddedOnceAndCatalogKeyMustExist) {
  Games g;
  g.next = 1;
  auto id = add_launcher(g, "steam");
  ASSERT_TRUE(id);
  // Three refusals: already in the list, not in the table, and the empty key. The size check below
  // shows that none of them left a shortcut behind.
  EXPECT_FALSE(add_launcher(g, "steam"));
  EXPECT_FALSE(add_launcher(g, "nope"));
  EXPECT_FALSE(add_launcher(g, ""));
  ASSERT_EQ(g.list.size(), 1u);
  EXPECT_EQ(g.list[0].key, "steam");
  EXPECT_EQ(g.list[0].url, find_launcher("steam")->web_page);
  // Removed, it can come back, with a new id.
  EXPECT_TRUE(remove_game(g, *id));
  auto again = add_launcher(g, "steam");
  ASSERT_TRUE(again);
  // Removing a shortcut does not wind next back, so its old id is not given to the one that
  // replaces it.
  EXPECT_NE(*again, *id);
}

// A path outranks the key: steam with "/x" is Prog, steam without a path is App. With no path, a
// key the table lacks is treated like an empty one and gives Site.
TEST(Games, KindFollowsPathThenLauncherTable) {
  struct Case { const char* key; const char* path; GameKind kind; };
  const Case cases[] = {
      {"", "/opt/game/run", GameKind::Prog},
      {"steam", "/x", GameKind::Prog},
      {"steam", "", GameKind::App},       // Linux client and scheme
      {"epic", "", GameKind::App},        // scheme only
      {"twitch", "", GameKind::Site},     // neither
      {"youtube", "", GameKind::Site},
      {"unknown", "", GameKind::Site},
      {"", "", GameKind::Site},
  };
  for (const Case& c : cases) {
    Game g;
    g.key = c.key;
    g.path = c.path;
    EXPECT_EQ(game_kind(g), c.kind) << c.key << " " << c.path;
  }
  EXPECT_EQ(kind_name(GameKind::Prog), "prog");
  EXPECT_EQ(kind_name(GameKind::App), "app");
  EXPECT_EQ(kind_name(GameKind::Site), "site");
}

TEST(Games, ProgramNamesComeFromTheFile) {
  Games g;
  // The name is the last part of the path without its extension. A leading dot does not start an
  // extension, so ".hidden" stays whole, and 70 characters are cut to 40.
  const std::pair<std::string, std::string> cases[] = {
      {"/home/a/Games/Celeste.AppImage", "Celeste"},
      {"/usr/share/applications/steam.desktop", "steam"},
      {"/home/a/bin/run", "run"},
      {"/home/a/.hidden", ".hidden"},
      {"/home/a/" + std::string(70, 'x') + ".sh", std::string(40, 'x')},
  };
  for (const auto& [path, name] : cases) {
    // The programs pile up in one list, so the returned id is what picks out the one just added.
    std::uint32_t id = add_program(g, path);
    EXPECT_EQ(find_game(g, id)->name, name) << path;
    EXPECT_EQ(find_game(g, id)->path, path);
    EXPECT_EQ(game_kind(*find_game(g, id)), GameKind::Prog);
  }
}

TEST(Games, SitesAreWebShortcutsNamedByTheFavouriteRule) {
  Games g;
  // A typed name is trimmed. An empty one is replaced by a name that must not be empty; its exact
  // form is not fixed here.
  std::uint32_t a = add_site(g, "  Mon jeu  ", "https://example.com/");
  std::uint32_t b = add_site(g, "", "https://www.itch.io/");
  EXPECT_EQ(find_game(g, a)->name, "Mon jeu");
  EXPECT_FALSE(find_game(g, b)->name.empty());
  EXPECT_TRUE(find_game(g, a)->web);
  EXPECT_EQ(find_game(g, a)->url, "https://example.com/");
  EXPECT_EQ(game_kind(*find_game(g, a)), GameKind::Site);
}

TEST(Games, MoveSwapsInsideTheListOnly) {
  // `dir` is an offset in positions, and the two shortcuts change places without shifting those
  // between. Id 1 with 5 goes from index 0 to 5, so Steam and Roblox swap and the middle four
  // stay. A target outside the list, an offset of 0 or an unknown id returns false and leaves the
  // order alone.
  struct Case { std::uint32_t id; std::int64_t dir; bool moved; std::vector<std::string> order; };
  const Case cases[] = {
      {2, -1, true, {"Discord", "Steam", "Epic Games", "Battle.net", "Twitch", "Roblox"}},
      {2, 1, true, {"Steam", "Epic Games", "Discord", "Battle.net", "Twitch", "Roblox"}},
      {1, -1, false, {"Steam", "Discord", "Epic Games", "Battle.net", "Twitch", "Roblox"}},
      {6, 1, false, {"Steam", "Discord", "Epic Games", "Battle.net", "Twitch", "Roblox"}},
      {1, 5, true, {"Roblox", "Discord", "Epic Games", "Battle.net", "Twitch", "Steam"}},
      {1, INT64_MAX, false, {"Steam", "Discord", "Epic Games", "Battle.net", "Twitch", "Roblox"}},
      {6, INT64_MIN, false, {"Steam", "Discord", "Epic Games", "Battle.net", "Twitch", "Roblox"}},
      {3, 0, false, {"Steam", "Discord", "Epic Games", "Battle.net", "Twitch", "Roblox"}},
      {99, 1, false, {"Steam", "Discord", "Epic Games", "Battle.net", "Twitch", "Roblox"}},
  };
  for (const Case& c : cases) {
    Games g = default_games();
    EXPECT_EQ(move_game(g, c.id, c.dir), c.moved) << c.id << " " << c.dir;
    EXPECT_EQ(names(g), c.order) << c.id << " " << c.dir;
  }
}

TEST(Games, RenameTrimsCutsAndKeepsTheOldNameForBlank) {
  struct Case { std::string typed; std::string name; };
  // The limit is 40 characters, not bytes: 39 letters and two accented ones are 41 characters in
  // 43 bytes, and the cut leaves 40 characters in 41 bytes. A byte that is not valid UTF-8 becomes
  // U+FFFD. Markup and braces are kept as typed.
  const Case cases[] = {
      {"  Vapeur  ", "Vapeur"},
      {"   ", "Steam"},
      {"\xC2\xA0\t", "Steam"},  // no-break space is white space too
      {std::string(60, 'a'), std::string(40, 'a')},
      {std::string(39, 'a') + "\xC3\xA9\xC3\xA9", std::string(39, 'a') + "\xC3\xA9"},  // cut by characters
      {"<b>{0}</b>", "<b>{0}</b>"},
      {"bad\xFFutf", "bad\xEF\xBF\xBDutf"},
  };
  for (const Case& c : cases) {
    Games g = default_games();
    rename_game(g, 1, c.typed);
    EXPECT_EQ(g.list[0].name, c.name) << c.typed;
  }
}

TEST(Games, RemoveGivesBackTheIconName) {
  Games g = default_games();
  g.list[1].icon = "g2.png";
  // The result tells two cases apart: an empty string means removed but without an icon, while no
  // value means that no shortcut has this id.
  EXPECT_EQ(remove_game(g, 2), "g2.png");
  EXPECT_EQ(remove_game(g, 1), "");
  EXPECT_FALSE(remove_game(g, 2));
  EXPECT_EQ(g.list.size(), 4u);
}

TEST(Launchers, TableKeysAreUniqueAndEveryRowHasAWebPage) {
  std::set<std::string_view> keys;
  for (const Launcher& l : launchers()) {
    EXPECT_TRUE(keys.insert(l.key).second) << l.key;
    EXPECT_TRUE(l.web_page.starts_with("https://")) << l.key;
    // A scheme and a protocol go together: a row has both or neither.
    EXPECT_EQ(l.scheme.empty(), l.protocol.empty()) << l.key;
    for (std::string_view f : l.folders) EXPECT_TRUE(f.starts_with("/") || f.starts_with("~/")) << f;
  }
  // The exact count is fixed, so adding or removing a row means changing this number too.
  EXPECT_EQ(launchers().size(), 15u);
}

}  // namespace
}  // namespace vesk
