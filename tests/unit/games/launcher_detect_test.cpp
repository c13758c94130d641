// Finding launchers' applications and moved programs on a made-up system:
// XDG data folders, Flatpak exports, PATH, install folders and versioned
// folders, all inside a temporary tree.
#include <gtest/gtest.h>

#include "games/launcher_detect.h"
#include "games/program_path.h"
#include "temp_tree.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Runs the search for launchers and programs on files made in a temporary tree, so the results
// depend on what each test puts there. Detect::env points home, root and PATH into that tree, put
// creates the files an installation would leave, and find passes both to find_launcher_app. Where
// several versions match, the file times decide, so those tests set them with age instead of
// relying on the order of creation. The tests of wildcard_match and is_versioned_folder need no
// files.
class Detect : public testing::TempTree {
 protected:
  // `root` takes the place of "/" for system folders. PATH holds a relative entry between two
  // absolute ones to show that it is skipped, and the XDG values stay unset for tests to fill in.
  LauncherEnv env() const {
    LauncherEnv e;
    e.home = root / "home";
    e.root = root / "sys";
    e.path = (root / "sys/usr/bin").string() + ":relative/bin:" + (root / "home/bin").string();
    return e;
  }
  // The key must be in the launcher table, because the result of find_launcher is dereferenced
  // unchecked.
  std::optional<LauncherApp> find(std::string_view key, const LauncherEnv& e) {
    return find_launcher_app(*find_launcher(key), e);
  }
};

TEST_F(Detect, ApplicationFoldersFollowXdgThenFlatpak) {
  LauncherEnv e = env();
  // The order is part of the rule, as an entry in an earlier folder wins: the user's folder, the
  // system's, then the Flatpak exports, again user before system.
  std::vector<fs::path> expected = {
      e.home / ".local/share/applications", e.root / "usr/local/share/applications",
      e.root / "usr/share/applications", e.home / ".local/share/flatpak/exports/share/applications",
      e.root / "var/lib/flatpak/exports/share/applications"};
  EXPECT_EQ(application_dirs(e), expected);

  e.xdg_data_home = (root / "data").string();
  // Of the four parts only the first and last count; the empty and the relative one are skipped.
  // The XDG values replace the user and system folders but not the Flatpak ones, which stay under
  // home and root.
  e.xdg_data_dirs = (root / "a").string() + "::not/absolute:" + (root / "b").string();
  expected = {root / "data/applications", root / "a/applications", root / "b/applications",
              e.home / ".local/share/flatpak/exports/share/applications",
              e.root / "var/lib/flatpak/exports/share/applications"};
  EXPECT_EQ(application_dirs(e), expected);
}

TEST_F(Detect, EachWayOfInstallingIsFound) {
  // `file` is relative to the tree, where "home" and "sys" are the folders set in env. Only the
  // rows found through PATH need the execute bit; one in an install folder, such as steam.sh, is
  // found without it.
  struct Case {
    const char* key;
    const char* file;
    bool runnable;
    LauncherApp::Way way;
  };
  const Case cases[] = {
      {"steam", "home/.local/share/applications/steam.desktop", false, LauncherApp::Way::DesktopEntry},
      {"steam", "sys/var/lib/flatpak/exports/share/applications/com.valvesoftware.Steam.desktop", false,
       LauncherApp::Way::DesktopEntry},
      {"discord", "home/.local/share/flatpak/exports/share/applications/com.discordapp.Discord.desktop", false,
       LauncherApp::Way::DesktopEntry},
      {"spotify", "sys/usr/share/applications/spotify.desktop", false, LauncherApp::Way::DesktopEntry},
      {"steam", "sys/usr/bin/steam", true, LauncherApp::Way::Executable},
      {"minecraft", "home/bin/minecraft-launcher", true, LauncherApp::Way::Executable},
      {"steam", "home/.steam/steam/steam.sh", false, LauncherApp::Way::Executable},
      {"discord", "sys/opt/discord/Discord", false, LauncherApp::Way::Executable},
      {"spotify", "sys/usr/share/spotify/spotify", false, LauncherApp::Way::Executable},
      {"roblox", "home/.local/share/applications/org.vinegarhq.Sober.desktop", false,
       LauncherApp::Way::DesktopEntry},
  };
  for (const Case& c : cases) {
    // Each way has to be found by itself. Were the tree kept, the desktop entry of the first row
    // would win over the later steam rows.
    fs::remove_all(root);
    fs::path p = put(c.file, "x", c.runnable);
    auto found = find(c.key, env());
    ASSERT_TRUE(found) << c.file;
    EXPECT_EQ(found->way, c.way) << c.file;
    EXPECT_EQ(found->path, p) << c.file;
  }
}

TEST_F(Detect, NothingFoundWhereNothingIsInstalled) {
  put("sys/usr/bin/steam", "x", false);            // on PATH but not runnable
  put("relative/bin/steam", "x", true);             // only through a relative PATH entry
  put("home/.local/share/applications/other.desktop");
  put("sys/opt/discord/Discord/readme");           // a folder where the program should be
  for (const char* key : {"steam", "discord", "epic", "twitch", "spotify"})
    EXPECT_FALSE(find(key, env())) << key;
  LauncherEnv no_home = env();
  // steam.sh is in the tree's home and would be found through it, but an empty home leaves the
  // patterns starting with "~/" nowhere to look.
  no_home.home.clear();
  put("home/.steam/steam/steam.sh");
  EXPECT_FALSE(find("steam", no_home));
}

TEST_F(Detect, DesktopEntryComesBeforePathAndFoldersAndUserBeforeSystem) {
  put("sys/usr/bin/steam", "x", true);
  put("home/.steam/steam/steam.sh");
  fs::path system_entry = put("sys/usr/share/applications/steam.desktop");
  EXPECT_EQ(find("steam", env())->path, system_entry);
  // The user's entry has the longer Flatpak name and the system's the plain one, so it is the rank
  // of the folder that decides here, not the file name.
  fs::path user_entry = put("home/.local/share/applications/com.valvesoftware.Steam.desktop");
  EXPECT_EQ(find("steam", env())->path, user_entry);
}

TEST_F(Detect, InstallFoldersTakeTheNewestMatch) {
  fs::path old_one = put("home/.local/share/discord/app-1.0.9012/Discord");
  fs::path new_one = put("home/.local/share/discord/app-1.0.9013/Discord");
  // The time decides, not the number in the folder name: 1.0.9012 is set 5 minutes ahead and wins
  // over 1.0.9013, set 5 minutes back, until the latter is moved to 10 minutes ahead.
  age(old_one, 5);
  age(new_one, -5);
  EXPECT_EQ(find("discord", env())->path, old_one);
  age(new_one, 10);
  EXPECT_EQ(find("discord", env())->path, new_one);
}

TEST_F(Detect, PatternsStayInsideTheirFolders) {
  put("escape/target");
  // Patterns with a ".." part and patterns that start with neither "~/" nor "/" give no match.
  const std::string_view climbing[] = {"~/../escape/target", "/../escape/target", "relative/target"};
  EXPECT_FALSE(newest_match(climbing, env()));
  // A star may stand in a folder name as well as in the file name, and the leading "/" means the
  // root set in env.
  const std::string_view fine[] = {"/opt/*/run*"};
  fs::path p = put("sys/opt/game-2/run.sh");
  EXPECT_EQ(newest_match(fine, env()), p);
}

TEST(Wildcard, MatchesRunsOfCharacters) {
  struct Case { const char* pattern; const char* name; bool match; };
  // The whole name must match and case counts. A star also takes an empty run, so "app-*" accepts
  // "app-" but not "ap".
  const Case cases[] = {
      {"app-*", "app-1.0.9013", true}, {"app-*", "app-", true},      {"app-*", "ap", false},
      {"*", "", true},                 {"a*b*c", "aXbYc", true},      {"a*b*c", "aXbY", false},
      {"version-*", "Version-1", false}, {"*.desktop", "x.desktop", true}, {"exact", "exact", true},
      {"exact", "exactly", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wildcard_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(VersionedFolder, NamesAreSplitByTheRule) {
  struct Case { const char* name; bool versioned; const char* prefix; };
  // The cases mark the limits of the rule: after the prefix two characters are too few (app-12,
  // V10) and three are enough (app-1.0, V100), but not without a digit (app-abc). The prefix may
  // be empty, as for 1.2.3.
  const Case cases[] = {
      {"app-1.0.9013", true, "app-"},  {"version-abc1234def", true, "version-"}, {"v2.1.3", true, "v"},
      {"V100", true, "V"}, {"V10", false, ""},             {"1.2.3", true, ""},                    {"app-1.0", true, "app-"},
      {"app-12", false, ""},           {"app-abc", false, ""},                 {"app-x1.0.0", false, ""},
      {"app-1 0 0", false, ""},        {"Steam", false, ""},                   {"game_2024", true, "game_"},
      {"app-\xC3\xA9" "123", false, ""},
  };
  for (const Case& c : cases) {
    std::string_view prefix;
    EXPECT_EQ(is_versioned_folder(c.name, &prefix), c.versioned) << c.name;
    // The prefix is checked only for versioned names; what it holds otherwise is left open.
    if (c.versioned) {
      EXPECT_EQ(prefix, c.prefix) << c.name;
    }
  }
}

TEST_F(Detect, ProgramsInVersionedFoldersFollowTheNewest) {
  fs::path a = put("apps/Game/app-1.0.9012/Game", "x", true);
  fs::path b = put("apps/Game/app-1.0.9013/Game", "x", true);
  // Just written, this file is newer than the two set 10 and 1 minutes back, so only its prefix
  // keeps it from being chosen.
  put("apps/Game/other-1.0.9999/Game", "x", true);  // another prefix
  // The highest version and a fresh folder, yet it must be passed over because the program is not
  // in it.
  fs::create_directories(root / "apps/Game/app-2.0.0000");  // no such file inside
  age(a, -10);
  age(b, -1);
  EXPECT_EQ(resolve_program_path(a), b);
  age(a, 1);
  // The path asked for gets no preference: starting from b, the search still moves to a once a is
  // newer.
  EXPECT_EQ(resolve_program_path(b), a);
  // A stored path whose folder went is still followed through its siblings.
  EXPECT_EQ(resolve_program_path(root / "apps/Game/app-0.9.0001/Game"), a);
}

TEST_F(Detect, PlainProgramsResolveToThemselvesOrNothing) {
  fs::path p = put("games/run.sh", "x", true);
  // "games" is not a versioned name, so no sibling folder is searched: the file is there and is
  // the answer, or there is none.
  EXPECT_EQ(resolve_program_path(p), p);
  EXPECT_FALSE(resolve_program_path(root / "games/gone.sh"));
  EXPECT_FALSE(resolve_program_path(""));
}

// The .desktop ending is looked at without regard to case and needs no execute bit. For other
// files that bit decides: a runnable one is an Executable, the rest are Documents.
TEST_F(Detect, ProgramWayComesFromTheFile) {
  EXPECT_EQ(program_way(put("a/jeu.desktop")), ProgramWay::DesktopEntry);
  EXPECT_EQ(program_way(put("a/JEU.DESKTOP")), ProgramWay::DesktopEntry);
  EXPECT_EQ(program_way(put("a/run", "x", true)), ProgramWay::Executable);
  EXPECT_EQ(program_way(put("a/Celeste.AppImage", "x", true)), ProgramWay::Executable);
  EXPECT_EQ(program_way(put("a/notes.txt")), ProgramWay::Document);
  EXPECT_EQ(program_way(put("a/script.sh")), ProgramWay::Document);  // not runnable: opened
}

}  // namespace
}  // namespace vesk
