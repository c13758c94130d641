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

// The program an entry names is read back exactly as it was written, so
// that only an entry naming this very program file counts as this copy's.
TEST(ExecProgram, ReadsBackWhatTheEntryWasWrittenWith) {
  for (const char* path : {"/home/ann/.local/opt/vesk/vesk", "/home/Ann Marie/vesk", "/home/a\"b/vesk",
                           "/home/$HOME/`id`/vesk", "/home/a\\b/vesk", "/home/100%u/vesk",
                           "/home/zo\xC3\xAB/\xE6\x96\x87/vesk"}) {
    auto entry = desktop_entry_text(path);
    ASSERT_TRUE(entry) << path;
    EXPECT_EQ(exec_program(*entry), std::filesystem::path(path)) << path;
  }
}

TEST(ExecProgram, ReadsTheMainGroupOnlyAndRefusesWhatItCannotRead) {
  struct Case {
    std::string entry;
    std::optional<std::filesystem::path> want;
  };
  const Case cases[] = {
      {"[Desktop Entry]\nExec=/usr/bin/firefox %u\n", "/usr/bin/firefox"},
      {"[Desktop Entry]\nExec=firefox\n", "firefox"},
      {"[Desktop Entry]\nExec=\"/opt/a\\sb/vesk\" %u\n", "/opt/a b/vesk"},  // \s: a space
      // An action's Exec is not the entry's program.
      {"[Desktop Entry]\nName=x\n[Desktop Action a]\nExec=/bin/other\n", std::nullopt},
      {"[Other Group]\nExec=/bin/other\n[Desktop Entry]\nExec=/bin/mine %u\n", "/bin/mine"},
      {"[Desktop Entry]\nExec=\"/opt/unclosed %u\n", std::nullopt},
      {"[Desktop Entry]\nExec=\"/opt/a\\\\qb\"\n", std::nullopt},
      {"[Desktop Entry]\nExec=/opt/50%/vesk\n", std::nullopt},
      {"[Desktop Entry]\nExec=\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(exec_program(c.entry), c.want) << c.entry;
}

}  // namespace
}  // namespace vesk
