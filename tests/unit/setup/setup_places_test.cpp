// Where an install puts each file, for the environments people have.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <map>

#include "setup/setup_places.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The map is captured by value, so the reader stays usable after the argument is gone. An absent
// name gives nullopt, while a name set to "" gives an empty string, so the rows can tell unset
// from empty.
EnvReader env_of(std::map<std::string, std::string> values) {
  return [values](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

TEST(SetupPlaces, FollowTheDataHomeAndFallBackWhereItIsMissingOrRelative) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string applications;
  };
  const Case cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.local/share/applications"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}}, "/home/ann/.local/share/applications"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "rel/data"}}, "/home/ann/.local/share/applications"},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", "/data/ann"}}, "/data/ann/applications"},
      {{{"HOME", "/home/Ann Zo\xC3\xAB"}}, "/home/Ann Zo\xC3\xAB/.local/share/applications"},
  };
  for (const Case& c : cases) {
    auto p = setup_places(env_of(c.env));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->applications, c.applications);
    EXPECT_EQ(p->desktop_file, fs::path(c.applications) / "vesk.desktop");
    fs::path home = c.env.at("HOME");
    // The program goes under HOME in every row, even the one where XDG_DATA_HOME moves the
    // applications folder to /data/ann.
    EXPECT_EQ(p->install_dir, home / ".local/opt/vesk");
    EXPECT_EQ(p->exe, home / ".local/opt/vesk/vesk");
    EXPECT_EQ(p->data_dir, home / ".local/opt/vesk/Vesk-data");
    EXPECT_EQ(p->bin_link, home / ".local/bin/vesk");
  }
}

TEST(SetupPlaces, NeedAnAbsoluteHome) {
  EXPECT_FALSE(setup_places(env_of({})));
  EXPECT_FALSE(setup_places(env_of({{"HOME", ""}})));
  EXPECT_FALSE(setup_places(env_of({{"HOME", "home/ann"}})));
}

TEST(DesktopFolder, ReadsTheUserDirsAndIgnoresAFolderThatIsNotThere) {
  // The process id keeps two runs at the same time apart, and remove_all clears what an
  // interrupted run with the same id left.
  fs::path home = fs::path(testing::TempDir()) / ("places-" + std::to_string(::getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "Bureau");
  fs::create_directories(home / ".config");
  EXPECT_EQ(desktop_folder(home, home / ".config"), fs::path());  // no ~/Desktop
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before desktop_folder reads it.
  std::ofstream(home / ".config/user-dirs.dirs") << "# comment\nXDG_DESKTOP_DIR=\"$HOME/Bureau\"\n";
  EXPECT_EQ(desktop_folder(home, home / ".config"), home / "Bureau");
  // Reopening truncates, so the Bureau line is gone. "$HOME/" names the home folder itself, which
  // exists but still gives an empty path.
  std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/\"\n";
  EXPECT_EQ(desktop_folder(home, home / ".config"), fs::path());
  fs::remove_all(home);
}

}  // namespace
}  // namespace vesk
