// "gaming.json": the exact text written, what reading accepts, and faulty
// files kept aside before the defaults or the valid shortcuts are used.
#include <gtest/gtest.h>

#include <set>

#include "games/games_file.h"
#include "temp_tree.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Status = LoadedGames::Status;

// Checks the JSON form of the shortcut list in both directions: games_text writes a Games as text,
// and parse_games reads text back with two flags, one for whether it could be read at all and one
// for whether nothing had to be dropped or mended. The parsing tests work on strings alone; the
// GamesFileLoad tests go through load_games and save_games_file in a fresh temporary folder. Whole
// lists are compared by their written text. A last test replays a folder of seed files and holds
// each to the same rules.
TEST(GamesFile, TextIsTwoSpacedWithEveryMemberInOrder) {
  Games g;
  g.next = 3;
  Game a;
  a.id = 2;
  a.name = "Steam";
  a.key = "steam";
  a.url = "https://store.steampowered.com/";
  a.icon = "g2.png";
  a.tried = true;
  g.list.push_back(a);
  EXPECT_EQ(games_text(g),
            "{\n"
            "  \"next\": 3,\n"
            "  \"list\": [\n"
            "    {\n"
            "      \"id\": 2,\n"
            "      \"name\": \"Steam\",\n"
            "      \"key\": \"steam\",\n"
            "      \"url\": \"https://store.steampowered.com/\",\n"
            "      \"path\": \"\",\n"
            "      \"web\": false,\n"
            "      \"icon\": \"g2.png\",\n"
            "      \"tried\": true,\n"
            "      \"icon_exe\": false\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(GamesFile, RoundTripKeepsEverything) {
  Games g = default_games();
  // Path, web, icon and icon_exe get values other than empty or false, so a member lost on the way
  // would change the text compared below.
  g.list[0].path = "/opt/jeu/run";
  g.list[1].web = true;
  g.list[2].icon = "g3.ico";
  g.list[2].icon_exe = true;
  ParsedGames p = parse_games(games_text(g));
  EXPECT_TRUE(p.readable);
  EXPECT_TRUE(p.complete);
  EXPECT_EQ(games_text(p.games), games_text(g));
}

TEST(GamesFile, OtherOrdersAndTheArrayFormAreRead) {
  // Members left out, such as key or url, take defaults without clearing `complete`. The stored
  // next is kept because 9 is already past the only id, 4.
  ParsedGames p = parse_games(R"({"list":[{"name":"A","id":4,"web":true}],"next":9})");
  EXPECT_TRUE(p.complete);
  ASSERT_EQ(p.games.list.size(), 1u);
  EXPECT_EQ(p.games.list[0].id, 4u);
  EXPECT_TRUE(p.games.list[0].web);
  EXPECT_EQ(p.games.next, 9u);

  // The array form carries no names, so position decides: next, then one array per shortcut in the
  // order games_text writes its members, from id to icon_exe.
  ParsedGames a = parse_games(R"([5, [[2, "B", "discord", "https://discord.com/app", "", false, "", true, false]]])");
  EXPECT_TRUE(a.complete);
  ASSERT_EQ(a.games.list.size(), 1u);
  EXPECT_EQ(a.games.list[0].key, "discord");
  EXPECT_TRUE(a.games.list[0].tried);
  EXPECT_EQ(a.games.next, 5u);
}

TEST(GamesFile, FaultyShortcutsAreDroppedOrMended) {
  // `ids` holds the shortcuts that survive, in file order, and `next` the value after mending. A
  // next that is ill-typed or too low becomes one past the largest kept id: "x" with id 7 gives 8,
  // and 1 with id 3 gives 4. Id 4294967295 is refused because no 32-bit next could lie past it.
  struct Case { const char* text; std::vector<std::uint32_t> ids; std::uint32_t next; };
  const Case cases[] = {
      {R"({"next":3,"list":[{"id":1},{"name":"x"},{"id":2,"name":"B"}]})", {2}, 3},        // missing keys
      {R"({"next":3,"list":[{"id":1,"name":"A"},{"id":1,"name":"B"}]})", {1}, 3},          // repeated id
      {R"({"next":1,"list":[{"id":0,"name":"A"},{"id":-4,"name":"B"},{"id":1.5,"name":"C"}]})", {}, 1},
      {R"({"next":1,"list":[{"id":4294967295,"name":"A"},{"id":99999999999,"name":"B"}]})", {}, 1},
      {R"({"next":"x","list":[{"id":7,"name":"A"}]})", {7}, 8},
      {R"({"next":1,"list":[{"id":3,"name":5}]})", {}, 1},
      {R"({"next":1,"list":{"id":3}})", {}, 1},
      {R"({"next":1,"list":[{"id":3,"name":"A","web":"yes","url":7}]})", {3}, 4},  // ill-typed: defaults
      {R"({"next":1,"list":[[3]]})", {}, 1},
  };
  for (const Case& c : cases) {
    ParsedGames p = parse_games(c.text);
    // A faulty member costs its shortcut or its value here, not the whole file: the text still
    // counts as readable, only not complete.
    EXPECT_TRUE(p.readable) << c.text;
    EXPECT_FALSE(p.complete) << c.text;
    std::vector<std::uint32_t> ids;
    for (const Game& g : p.games.list) ids.push_back(g.id);
    EXPECT_EQ(ids, c.ids) << c.text;
    EXPECT_EQ(p.games.next, c.next) << c.text;
  }
}

TEST(GamesFile, NextAlwaysEndsPastEveryId) {
  ParsedGames p = parse_games(R"({"next":2,"list":[{"id":4294967294,"name":"A"},{"id":5,"name":"B"}]})");
  // 4294967294 is the largest id a file may hold, since it leaves exactly one 32-bit value for
  // next.
  EXPECT_EQ(p.games.next, 4294967295u);
  Games g = p.games;
  EXPECT_EQ(add_game(g).id, 4294967295u);  // the last id there is
  EXPECT_EQ(add_game(g).id, 1u);           // then the list wraps, past ids in use
  // Id 2 is pushed in without add_game. The call before gave 1, so the search has to step over 2
  // and give 3.
  g.list.push_back({.id = 2});
  EXPECT_EQ(add_game(g).id, 3u);
  // Zero is not handed out as an id, so a stored next of 0 is raised to 1 even when the list is
  // empty.
  EXPECT_EQ(parse_games(R"({"next":0,"list":[]})").games.next, 1u);
}

TEST(GamesFile, IconNamesMustBeOursAndNamesAreCut) {
  // An icon name with a path in it is emptied while its shortcut stays, so the three indexes below
  // still match ids 1 to 3.
  ParsedGames p = parse_games(R"({"next":4,"list":[
      {"id":1,"name":"A","icon":"../reglages.json"},
      {"id":2,"name":"B","icon":"/etc/passwd"},
      {"id":3,"name":"C","icon":"g3.png"}]})");
  EXPECT_FALSE(p.complete);
  EXPECT_EQ(p.games.list[0].icon, "");
  EXPECT_EQ(p.games.list[1].icon, "");
  EXPECT_EQ(p.games.list[2].icon, "g3.png");

  // The name is 1048576 characters long. It is cut to 40 and the shortcut kept, but the cut alone
  // is enough to clear `complete`.
  ParsedGames big = parse_games(R"({"next":2,"list":[{"id":1,"name":")" + std::string(1 << 20, 'n') + R"("}]})");
  EXPECT_FALSE(big.complete);
  EXPECT_EQ(big.games.list.at(0).name, std::string(40, 'n'));
}

TEST(GamesFile, ThousandsOfShortcutsStopAtTheCap) {
  std::string text = R"({"next":1,"list":[)";
  for (int i = 1; i <= 3000; ++i) text += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"g"})";
  text += "]}";
  ParsedGames p = parse_games(text);
  EXPECT_FALSE(p.complete);
  EXPECT_EQ(p.games.list.size(), kGamesMax);
  // Ids run from 1 in file order, so this value shows that the first kGamesMax shortcuts were kept
  // and that the dropped ones did not push next up.
  EXPECT_EQ(p.games.next, kGamesMax + 1);
}

TEST(GamesFile, UnreadableTextGivesTheDefaults) {
  // Being valid JSON is not enough: null, a bare string and an array of three numbers are refused
  // whole, and so is the object that gives next twice.
  for (const char* text : {"", "{", "[1,2,3]", "null", "\"x\"", R"({"next":1,"next":2})", "\xFF\xFE"}) {
    ParsedGames p = parse_games(text);
    EXPECT_FALSE(p.readable) << text;
    EXPECT_EQ(p.games.list.size(), 6u) << text;
    EXPECT_EQ(p.games.next, 7u) << text;
  }
}

// Gives each load test its own empty folder. file() only builds the path, so the file is missing
// until a test puts, saves or creates something there.
class GamesFileLoad : public testing::TempTree {
 protected:
  fs::path file() const { return root / "gaming.json"; }
};

TEST_F(GamesFileLoad, MissingFileGivesTheDefaultsWithoutACopy) {
  LoadedGames l = load_games(file());
  EXPECT_EQ(l.status, Status::Missing);
  EXPECT_EQ(l.games.list.size(), 6u);
  EXPECT_TRUE(l.kept_aside.empty());
}

TEST_F(GamesFileLoad, BrokenFilesAreKeptAsideBeforeAnythingIsDropped) {
  struct Case { std::string text; Status status; std::size_t count; };
  const Case cases[] = {
      {"", Status::Unusable, 6},
      {R"({"next":3,"list":[{"id":1,"name":"A"},{"id":2,"na)", Status::Unusable, 6},  // truncated
      {R"({"next":3,"list":[{"id":1,"name":"A"},{"id":1,"name":"B"}]})", Status::Partial, 1},
  };
  for (const Case& c : cases) {
    // Also clears the copy kept aside by the previous case, so the one checked below comes from
    // this load. put makes the folder again.
    fs::remove_all(root);
    put("gaming.json", c.text);
    LoadedGames l = load_games(file());
    EXPECT_EQ(l.status, c.status) << c.text;
    EXPECT_EQ(l.games.list.size(), c.count) << c.text;
    ASSERT_FALSE(l.kept_aside.empty()) << c.text;
    // A failed read holds no value and so differs from the empty text of the first case too; a
    // missing copy cannot pass for an empty one.
    EXPECT_EQ(read_file(l.kept_aside), c.text);
    EXPECT_EQ(read_file(file()), c.text);  // the file itself is untouched until a save
  }
}

TEST_F(GamesFileLoad, SaveThenLoadIsTheSameList) {
  Games g = default_games();
  // Makes the list differ from the defaults; a load that fell back on them would not give the same
  // text.
  add_site(g, "Itch", "https://itch.io/");
  ASSERT_TRUE(save_games_file(file(), g));
  LoadedGames l = load_games(file());
  EXPECT_EQ(l.status, Status::Ok);
  EXPECT_EQ(games_text(l.games), games_text(g));
  EXPECT_FALSE(fs::exists(root / "gaming.json.tmp"));
}

TEST_F(GamesFileLoad, AFolderInThePlaceOfTheFileGivesTheDefaults) {
  // Something is there but cannot be read as a file, which is reported as Unusable and not as
  // Missing.
  fs::create_directories(file());
  LoadedGames l = load_games(file());
  EXPECT_EQ(l.status, Status::Unusable);
  EXPECT_EQ(l.games.list.size(), 6u);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// The fuzzing seeds, replayed: each one loads, keeps ids unique and below
// `next`, and reads back unchanged once written.
TEST(GamesFile, FuzzSeedsLoadAndRoundTrip) {
  const fs::path corpus = fs::path(VESK_FUZZ_CORPUS) / "games_load";
  std::size_t seen = 0;
  for (const auto& e : fs::directory_iterator(corpus)) {
    auto bytes = read_file(e.path());
    ASSERT_TRUE(bytes) << e.path();
    ParsedGames p = parse_games(*bytes);
    std::set<std::uint32_t> ids;
    for (const Game& g : p.games.list) {
      // insert gives false in `second` for an id already in the set, which is how a repeated id
      // shows.
      EXPECT_TRUE(ids.insert(g.id).second) << e.path();
      EXPECT_LT(g.id, p.games.next) << e.path();
    }
    // A seed may be faulty, so the first parse is not required to be complete. Once mended and
    // written, the list must read back with nothing left to drop.
    ParsedGames again = parse_games(games_text(p.games));
    EXPECT_TRUE(again.complete) << e.path();
    EXPECT_EQ(games_text(again.games), games_text(p.games)) << e.path();
    ++seen;
  }
  // With an empty folder the loop would not run and the test would pass without checking anything;
  // the minimum count prevents that.
  EXPECT_GE(seen, 7u);
}

}  // namespace
}  // namespace vesk
