// Extensions' keyboard shortcuts: the form they must have, and the
// manifest's commands read with the shortcut each holds.
#include <gtest/gtest.h>

#include "extensions/commands.h"

namespace vesk {
namespace {

// Turns shortcut texts into one fixed spelling or refuses them, then reads a manifest's commands
// and the shortcut each ends up holding. Accepted texts may vary in case, spacing and modifier
// order: "shift+ctrl+y" comes back as "Ctrl+Shift+Y", and "Command" counts as Ctrl. A refused text
// gives nullopt from the normalizer, while a command with an unusable key stays in the list with
// an empty shortcut.
TEST(Commands, TheFormAShortcutMustHave) {
  struct Case {
    const char* text;
    std::optional<std::string> shortcut;
  } cases[] = {
      {"Ctrl+Shift+Y", "Ctrl+Shift+Y"},
      {"shift+ctrl+y", "Ctrl+Shift+Y"},
      {" Alt + P ", "Alt+P"},
      {"Alt+Shift+Up", "Alt+Shift+Up"},
      {"Alt+pagedown", "Alt+PageDown"},
      {"Command+Shift+1", "Ctrl+Shift+1"},
      {"Ctrl+Y", std::nullopt},  // a page's own Ctrl keys stay the page's
      {"Ctrl+C", std::nullopt},
      {"Ctrl+Alt+Y", std::nullopt},  // AltGr
      {"Shift+Y", std::nullopt},
      {"Y", std::nullopt},
      {"Alt", std::nullopt},
      {"Alt+F5", std::nullopt},
      {"Alt+Y+Shift", std::nullopt},  // the key comes last
      {"Alt+Alt+Y", std::nullopt},
      {"Alt+Ü", std::nullopt},
      {"", std::nullopt},
      {"Alt+", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_shortcut(c.text), c.shortcut) << c.text;
}

TEST(Commands, TheManifestsCommands) {
  Json manifest = Json::parse(R"({"commands":{
    "_execute_action":{"suggested_key":{"default":"Alt+Shift+P","linux":"Alt+Shift+L"}},
    "toggle":{"suggested_key":{"default":"Ctrl+Shift+Y"},"description":"Basculer"},
    "bad":{"suggested_key":"Ctrl+W","description":3},
    "none":{},
    "odd":5}})");
  auto list = read_commands(manifest);
  // Four of the five entries count: "odd" is a number and not an object, so it is dropped, while
  // "bad" and "none" stay with empty fields.
  ASSERT_EQ(list.size(), 4u);
  std::map<std::string, ExtensionCommand> by;
  // Looking up a missing name in this map makes an empty command, so the empty-shortcut checks
  // below rely on the count above.
  for (auto& c : list) by[c.name] = c;
  EXPECT_EQ(by["_execute_action"].shortcut, "Alt+Shift+L") << "the Linux key first";
  EXPECT_EQ(by["toggle"].shortcut, "Ctrl+Shift+Y");
  EXPECT_EQ(by["toggle"].description, "Basculer");
  EXPECT_EQ(by["bad"].shortcut, "");
  EXPECT_EQ(by["bad"].description, "");
  EXPECT_EQ(by["none"].shortcut, "");
  EXPECT_TRUE(read_commands(Json::parse(R"({"commands":[1]})")).empty());
  EXPECT_TRUE(read_commands(Json::array()).empty());
}

}  // namespace
}  // namespace vesk
