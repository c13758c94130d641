// The menu entry's Exec line must name the program exactly, whatever its
// path holds: the desktop reads it with its own quoting rules, no shell.
#include <gtest/gtest.h>

#include "setup/desktop_entry.h"

namespace vesk {
namespace {

TEST(ExecArgument, QuotesEveryHostilePathExactly) {
  struct Case {
    std::string path;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"/home/ann/.local/opt/vesk/vesk", R"("/home/ann/.local/opt/vesk/vesk")"},
      {"/home/Ann Marie/vesk", R"("/home/Ann Marie/vesk")"},
      {"/home/zo\xC3\xAB/\xE6\x96\x87/vesk", "\"/home/zo\xC3\xAB/\xE6\x96\x87/vesk\""},
      // Inside the quotes a backslash escapes ", `, $ and \; the string
      // value then doubles every backslash.
      {"/home/a\"b/vesk", R"("/home/a\\"b/vesk")"},
      {"/home/$HOME/vesk", R"("/home/\\$HOME/vesk")"},
      {"/home/`id`/vesk", R"("/home/\\`id\\`/vesk")"},
      {"/home/a\\b/vesk", R"("/home/a\\\\b/vesk")"},
      {"/home/it's/vesk", R"("/home/it's/vesk")"},
      {"/home/100%u/vesk", R"("/home/100%%u/vesk")"},
      {"/home/a;b&c|d/vesk", R"("/home/a;b&c|d/vesk")"},
      // Not representable in an entry: refused, never mangled.
      {"/home/\xFF\xFE/vesk", std::nullopt},
      {"/home/a\nExec=evil/vesk", std::nullopt},
      {"/home/tab\there/vesk", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(exec_argument(c.path), c.want) << c.path;
}

TEST(DesktopEntry, OpensWebAddressesAndPagesAndOffersItsTwoActions) {
  auto text = desktop_entry_text("/home/Ann Marie/.local/opt/vesk/vesk");
  ASSERT_TRUE(text);
  EXPECT_TRUE(text->starts_with("[Desktop Entry]\n"));
  EXPECT_NE(text->find("\nExec=\"/home/Ann Marie/.local/opt/vesk/vesk\" %u\n"), std::string::npos);
  EXPECT_NE(text->find("\nMimeType=x-scheme-handler/http;x-scheme-handler/https;text/html;application/xhtml+xml;\n"),
            std::string::npos);
  EXPECT_NE(text->find("\nActions=private-window;uninstall;\n"), std::string::npos);
  EXPECT_NE(text->find("\n[Desktop Action private-window]\n"), std::string::npos);
  EXPECT_NE(text->find("\nExec=\"/home/Ann Marie/.local/opt/vesk/vesk\" --private\n"), std::string::npos);
  EXPECT_NE(text->find("\nExec=\"/home/Ann Marie/.local/opt/vesk/vesk\" --uninstall\n"), std::string::npos);
  EXPECT_FALSE(desktop_entry_text("/home/\xC3/vesk"));
}

}  // namespace
}  // namespace vesk
