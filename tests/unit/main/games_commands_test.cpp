// The games commands against the fake backend: what each command does to the
// list, the file, the snapshots, and what it asks the system to start.
#include <fstream>

#include "browser_fixture.h"
#include "games/games_file.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::BrowserTest;

// Tests call begin() themselves, after putting in place whatever the start has to find, such as a
// desktop entry, a registered scheme or a gaming.json.
class GamesCommands : public BrowserTest {
 protected:
  // The base set-up runs first because root and platform are used right after it. All three
  // variables point inside root, so a search through them meets what the test has put there and
  // not the applications of the machine that runs the tests.
  void SetUp() override {
    BrowserTest::SetUp();
    home = root / "home";
    fs::create_directories(home);
    platform.fake_system.vars = {{"HOME", home.string()},
                                 {"PATH", (root / "bin").string()},
                                 {"XDG_DATA_DIRS", (root / "share").string()}};
  }
  // The fake fetch replaces the real one only after start() returns. That is early enough because
  // the icon look waits for the bar's "ready" message. The lock is there because the fetch can run
  // on a worker; tests read the list without it, so they call settle() first.
  void begin(std::optional<std::string> url = std::nullopt) {
    start(url);
    state->games.fetch_icon = [this](const std::string& url) -> std::optional<IconBytes> {
      std::lock_guard lock(fetched_mutex);
      fetched.push_back(url);
      return IconBytes{"GIF89a", "gif"};
    };
  }
  // The stream is a temporary, so the file is closed and complete before its permissions change.
  // fs::permissions replaces the whole mode by default: a runnable file ends up with owner read,
  // write and execute and nothing for the others.
  fs::path put(const std::string& rel, const std::string& text = "x", bool runnable = false) {
    fs::path p = root / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    if (runnable) fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  // Lets the workers finish and their events arrive.
  void settle() {
    // Waits at most 200 times 5 ms, about a second, then delivers a single Wake. Running out of
    // time is not reported here; it shows as a failed expectation in the test that called.
    for (int i = 0; i < 200 && state->workers.running() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  // The command is sent on each call, so the state read back is fresh. It can open the panel's tab
  // and bring it to the front: a test that counts tabs must do so before calling this. The result
  // is null when no panel tab exists.
  Json panel_games() {
    shell(R"({"cmd":"panel","open":true,"page":"gaming"})");
    for (const Tab& t : state->tabs.list)
      if (t.is_panel) return last_state(fake(t.view))["games"];
    return Json();
  }
  // Call this only while the column is shown, since state->side is dereferenced.
  Json side_games() { return last_state(fake(state->side->view))["games"]; }
  // Reads the file again each time, so a check on it proves that the change was written and not
  // just made in memory.
  Games on_disk() { return load_games(root / "gaming.json").games; }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Game& g : state->games.games.list) out.push_back(g.name);
    return out;
  }
  std::vector<std::pair<LaunchWay, std::string>>& launched() { return platform.fake_system.launched; }
  // Searches from the newest script backwards, since state updates may follow the toast. With no
  // toast the result is empty, so a test looking for a text in it fails as it should.
  std::string last_toast() {
    for (auto it = bar()->scripts.rbegin(); it != bar()->scripts.rend(); ++it)
      if (it->starts_with("window.veskToast")) return *it;
    return "";
  }

  fs::path home;
  std::mutex fetched_mutex;
  std::vector<std::string> fetched;
};

// With no gaming.json the list is filled with ids 1 to 6 and the next free id is 7. The tests
// below rely on this: the first shortcut they add is id 7, at index 6.
TEST_F(GamesCommands, FirstStartShowsTheSixDefaultsInTheColumn) {
  begin();
  ASSERT_TRUE(state->side);
  shell(R"({"cmd":"ready"})");
  Json side = side_games();
  ASSERT_EQ(side.size(), 6u);
  // The whole object is compared, so a missing or extra key fails too. The icon is still empty
  // because no fetch has been waited for.
  EXPECT_EQ(side[0], (Json{{"id", 1}, {"name", "Steam"}, {"icon", ""}, {"kind", "app"}, {"on", false}}));
  EXPECT_EQ(side[4]["kind"], "site");  // Twitch
  EXPECT_EQ(state->games.games.next, 7u);
}

TEST_F(GamesCommands, StartUpIconLookWaitsForTheBarThenFetchesSiteIcons) {
  begin();
  settle();
  // The settle() before this gives an early fetch the time to show itself; without it an empty
  // list would prove little.
  EXPECT_TRUE(fetched.empty());
  shell(R"({"cmd":"ready"})");
  settle();
  EXPECT_EQ(fetched.size(), 6u);
  Games disk = on_disk();
  ASSERT_EQ(disk.list.size(), 6u);
  for (const Game& g : disk.list) {
    EXPECT_TRUE(g.tried);
    // The file name is the shortcut's id plus the extension the fetch returned: id 3 with "gif"
    // gives g3.gif.
    EXPECT_EQ(g.icon, "g" + std::to_string(g.id) + ".gif");
    EXPECT_EQ(read_file(root / "icones" / g.icon), "GIF89a");
  }
  EXPECT_EQ(side_games()[0]["icon"], "g1.gif");
}

// Both ways of finding an application are covered. Id 1 has a handler for its scheme and starts by
// URI; id 2 has a desktop entry under the folder named by XDG_DATA_DIRS and starts through that
// file.
TEST_F(GamesCommands, AnInstalledLauncherOpensThroughItsSchemeOrItsEntry) {
  put("share/applications/com.discordapp.Discord.desktop");
  platform.fake_system.schemes = {"steam"};
  begin("https://example.org/");
  const std::size_t tabs = state->tabs.list.size();
  shell(R"({"cmd":"games.open","id":1})");
  shell(R"({"cmd":"games.open","id":2})");
  ASSERT_EQ(launched().size(), 2u);
  EXPECT_EQ(launched()[0], std::make_pair(LaunchWay::Uri, std::string("steam://open/main")));
  EXPECT_EQ(launched()[1], std::make_pair(LaunchWay::DesktopEntry,
                                          (root / "share/applications/com.discordapp.Discord.desktop").string()));
  // Starting an application must not open its page as well. The count is checked before
  // panel_games(), which can add a tab of its own.
  EXPECT_EQ(state->tabs.list.size(), tabs);
  Json list = panel_games()["list"];
  EXPECT_TRUE(list[0]["installed"]);
  EXPECT_TRUE(list[1]["installed"]);
  EXPECT_FALSE(list[2]["installed"]);  // Epic: no handler for its scheme
}

// Steam's scheme is registered, so id 1 could start as an application. Each page opened for it
// shows that the site flag or the saved web choice wins over that.
TEST_F(GamesCommands, WebOrSiteFlagOrNoApplicationOpensThePageInATab) {
  platform.fake_system.schemes = {"steam"};
  begin("https://example.org/");
  shell(R"({"cmd":"games.open","id":1,"site":true})");
  ASSERT_EQ(state->tabs.list.size(), 2u);
  EXPECT_EQ(view_of_tab(1)->loads.back(), "https://store.steampowered.com/");
  shell(R"({"cmd":"games.web","id":1,"on":true})");
  EXPECT_TRUE(on_disk().list[0].web);
  shell(R"({"cmd":"games.open","id":1})");  // the same site is open: that tab is shown
  EXPECT_EQ(state->tabs.list.size(), 2u);
  EXPECT_EQ(state->tabs.active_tab, state->tabs.list[1].id);
  shell(R"({"cmd":"games.open","id":1,"site":true})");  // forced: another tab
  EXPECT_EQ(state->tabs.list.size(), 3u);
  // The new tab is at index 3, after the first page and the two Steam tabs.
  shell(R"({"cmd":"games.open","id":5})");  // Twitch has no application
  EXPECT_EQ(state->tabs.list.size(), 4u);
  EXPECT_EQ(view_of_tab(3)->loads.back(), "https://www.twitch.tv/");
  EXPECT_TRUE(launched().empty());
  EXPECT_EQ(side_games()[0]["on"], false);  // Twitch is in front, not Steam
  EXPECT_EQ(side_games()[4]["on"], true);
}

TEST_F(GamesCommands, ProgramsAreChosenStartedAndFollowedToNewerFolders) {
  fs::path old_exe = put("games/Jeu/app-1.0.1/Jeu", "x", true);
  begin();
  shell(R"({"cmd":"games.addprog"})");
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  const FileDialog& d = platform.fake_system.dialogs[0];
  EXPECT_EQ(d.title, "Choisir un jeu ou un programme");
  ASSERT_EQ(d.filters.size(), 1u);
  EXPECT_EQ(d.filters[0].name, "Jeux et programmes");
  EXPECT_FALSE(d.filters[0].mime_types.empty());
  // The command only asks for the dialog. The shortcut appears once the choice is given and the
  // next Wake has delivered it.
  platform.fake_system.answer_dialog(old_exe);
  platform.fake_loop.deliver(LoopEvent::Wake);
  ASSERT_EQ(state->games.games.list.size(), 7u);
  const Game& g = state->games.games.list.back();
  EXPECT_EQ(g.name, "Jeu");
  EXPECT_EQ(g.path, old_exe.string());
  // The fake system has no icon for this path, yet the shortcut counts as tried: one failed look
  // is enough to set the mark.
  EXPECT_TRUE(g.tried);
  EXPECT_EQ(on_disk().list.back().path, old_exe.string());

  shell(R"({"cmd":"games.open","id":7})");
  ASSERT_EQ(launched().size(), 1u);
  EXPECT_EQ(launched()[0], std::make_pair(LaunchWay::Executable, old_exe.string()));

  // The old program still exists at this point, so the newer one is chosen by preference and not
  // because the stored path is broken.
  fs::path new_exe = put("games/Jeu/app-1.0.2/Jeu", "x", true);
  // Both files are made within moments of each other, so the times are set an hour apart. The new
  // folder is then newer by its date as well as by its number.
  fs::last_write_time(new_exe, fs::last_write_time(old_exe) + std::chrono::hours(1));
  shell(R"({"cmd":"games.open","id":7})");
  EXPECT_EQ(launched().back(), std::make_pair(LaunchWay::Executable, new_exe.string()));
  // The path that was found replaces the stored one in the file too.
  EXPECT_EQ(on_disk().list.back().path, new_exe.string());

  // The file exists but the system refuses to start it, which has its own message, different from
  // the one for a missing program below.
  platform.fake_system.refuse = {new_exe.string()};
  shell(R"({"cmd":"games.open","id":7})");
  EXPECT_NE(last_toast().find("Impossible de lancer ce raccourci"), std::string::npos);

  // The whole tree goes, so no neighbouring version folder is left to fall back on.
  fs::remove_all(root / "games");
  shell(R"({"cmd":"games.open","id":7})");
  EXPECT_NE(last_toast().find("Impossible de lancer ce jeu : introuvable"), std::string::npos);
  EXPECT_EQ(panel_games()["list"][6]["installed"], false);
}

// The icon is asked of the system at size 64 and stored as g7.png, from the id of the new
// shortcut. One Wake brings both the shortcut and its icon, so no settle() is needed.
TEST_F(GamesCommands, ProgramIconsComeFromTheSystemAsPng) {
  fs::path entry = put("apps/celeste.desktop");
  platform.fake_system.icons[entry.string()] = "PNGDATA";
  begin();
  shell(R"({"cmd":"games.addprog"})");
  platform.fake_system.answer_dialog(entry);
  platform.fake_loop.deliver(LoopEvent::Wake);
  const Game& g = state->games.games.list.back();
  EXPECT_EQ(g.icon, "g7.png");
  EXPECT_TRUE(g.icon_exe);
  EXPECT_EQ(read_file(root / "icones" / "g7.png"), "PNGDATA");
  EXPECT_EQ(platform.fake_system.icon_asks.back(), std::make_pair(entry, 64));
  shell(R"({"cmd":"games.open","id":7})");
  // A chosen .desktop file is started as an entry, not run as a program.
  EXPECT_EQ(launched().back(), std::make_pair(LaunchWay::DesktopEntry, entry.string()));
  // Cancelling the dialog adds nothing.
  shell(R"({"cmd":"games.addprog"})");
  platform.fake_system.answer_dialog(std::nullopt);
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(state->games.games.list.size(), 7u);
}

TEST_F(GamesCommands, SitesAreCheckedNamedAndGetTheirIcon) {
  begin();
  shell(R"({"cmd":"games.addsite","name":"","url":"pas une adresse"})");
  EXPECT_NE(last_toast().find("Adresse pas valide (ex : wikipedia.org)"), std::string::npos);
  EXPECT_EQ(state->games.games.list.size(), 6u);
  // What is typed gets tidied: the spaces around the name go, and "itch.io" becomes a full https
  // address with a path.
  shell(R"({"cmd":"games.addsite","name":"  Itch  ","url":"itch.io"})");
  ASSERT_EQ(state->games.games.list.size(), 7u);
  const Game& g = state->games.games.list.back();
  EXPECT_EQ(g.name, "Itch");
  EXPECT_EQ(g.url, "https://itch.io/");
  EXPECT_TRUE(g.web);
  settle();
  // The bar never says "ready" in this test, so the six defaults are not looked up and the added
  // site is the only fetch.
  EXPECT_EQ(fetched, std::vector<std::string>{"https://itch.io/"});
  EXPECT_EQ(state->games.games.list.back().icon, "g7.gif");
  EXPECT_EQ(panel_games()["list"][6]["kind"], "site");
}

TEST_F(GamesCommands, CatalogAddDeleteMoveRename) {
  begin();
  Json catalog = panel_games()["catalog"];
  // Shortcuts already in the list are left out of the catalogue; that is why Steam comes back to
  // it after its deletion below.
  ASSERT_EQ(catalog.size(), 9u);
  EXPECT_EQ(catalog[0], (Json{{"key", "riot"}, {"name", "Riot Games"}, {"app", false}}));
  shell(R"({"cmd":"games.add","key":"spotify"})");
  shell(R"({"cmd":"games.add","key":"spotify"})");
  shell(R"({"cmd":"games.add","key":"../x"})");
  // The second "spotify" is a duplicate and "../x" is no known key, so three commands add one
  // shortcut: 6 + 1 = 7, and the catalogue falls from 9 to 8.
  EXPECT_EQ(state->games.games.list.size(), 7u);
  EXPECT_EQ(panel_games()["catalog"].size(), 8u);

  // No icon has been fetched in this test, so the folder and the file are made by hand.
  fs::create_directories(root / "icones");
  std::ofstream(root / "icones" / "g1.png") << "x";
  std::ofstream(root / "reglages.keep") << "x";
  state->games.games.list[0].icon = "g1.png";
  shell(R"({"cmd":"games.del","id":1})");
  EXPECT_FALSE(fs::exists(root / "icones" / "g1.png"));
  EXPECT_EQ(panel_games()["catalog"][0]["key"], "steam");  // back in the catalogue

  // An icon name that is not ours never names a file to delete.
  state->games.games.list[0].icon = "../reglages.keep";
  // Id 2 is at index 0 now that id 1 is gone. Joined to the icons folder, its icon name would lead
  // to root / reglages.keep, which must survive.
  shell(R"({"cmd":"games.del","id":2})");
  EXPECT_TRUE(fs::exists(root / "reglages.keep"));

  // The ids left are 3, 4, 5, 6, 7. Moving 3 down by one gives 4, 3, 5, 6, 7; a direction that is
  // not a number and an unknown id change nothing.
  shell(R"({"cmd":"games.move","id":3,"dir":1})");
  shell(R"({"cmd":"games.move","id":3,"dir":"x"})");
  shell(R"({"cmd":"games.move","id":8,"dir":1})");
  EXPECT_EQ(names(), (std::vector<std::string>{"Battle.net", "Epic Games", "Twitch", "Roblox", "Spotify"}));
  // A name of spaces only is refused and the old one stays. A name of 60 letters is cut to 40.
  shell(R"({"cmd":"games.rename","id":4,"name":"   "})");
  shell(R"({"cmd":"games.rename","id":5,"name":")" + std::string(60, 'T') + R"("})");
  EXPECT_EQ(names()[0], "Battle.net");
  EXPECT_EQ(names()[2], std::string(40, 'T'));
  std::vector<std::string> disk;
  for (const Game& g : on_disk().list) disk.push_back(g.name);
  // Comparing the names in order shows that the deletions, the move and the renames all reached
  // the file.
  EXPECT_EQ(disk, names());
}

TEST_F(GamesCommands, TheSwitchShowsAndHidesTheColumn) {
  begin();
  // Measured while the column is shown. Once it is hidden the page takes over its width, so the
  // left edge must move to a smaller x.
  const double with = view_of_tab(0)->rect.x;
  shell(R"({"cmd":"games.side","on":false})");
  EXPECT_FALSE(state->side);
  EXPECT_FALSE(state->settings.games_side);
  EXPECT_LT(view_of_tab(0)->rect.x, with);
  EXPECT_NE(read_file(root / "reglages.json").value_or("").find("\"games_side\": false"), std::string::npos);
  EXPECT_EQ(panel_games()["side"], false);
  shell(R"({"cmd":"games.side"})");  // missing: on
  EXPECT_TRUE(state->side);
}

// B repeats id 3 and C has no id, so only the first shortcut is kept. The file must exist before
// begin(), as it is read at the start. The copy beside it holds the original text unchanged, so
// nothing the user had is lost.
TEST_F(GamesCommands, AFaultyFileIsKeptAsideAndItsValidShortcutsUsed) {
  const std::string text = R"({"next":4,"list":[{"id":3,"name":"Mon jeu","url":"https://a.example/"},{"id":3,"name":"B"},{"name":"C"}]})";
  put("gaming.json", text);
  begin();
  ASSERT_EQ(state->games.games.list.size(), 1u);
  EXPECT_EQ(state->games.games.list[0].name, "Mon jeu");
  EXPECT_EQ(read_file(root / "gaming.json.bad"), text);
}

}  // namespace
}  // namespace vesk
