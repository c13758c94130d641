#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "main/startup/command_line.h"

namespace vesk {
namespace {

constexpr std::string_view kDdg = "https://duckduckgo.com/?q=";

TEST(SplitWindowsCommandLine, FollowsTheSystemRules) {
  struct Case { std::string_view line; std::vector<std::string> args; };
  const Case cases[] = {
      {R"(vesk.exe)", {}},
      {R"("C:\Program Files\vesk\vesk.exe" https://a.b)", {"https://a.b"}},
      {R"(vesk.exe "a b" c)", {"a b", "c"}},
      {R"(vesk.exe a\\\"b)", {R"(a\"b)"}},          // 3 backslashes + quote: \ and "
      {R"(vesk.exe "a\\" b)", {R"(a\)", "b"}},       // 2 backslashes + quote: \ and end of quote
      {R"(vesk.exe C:\dir\file.html)", {R"(C:\dir\file.html)"}},  // backslashes alone stay
      {"vesk.exe   \t  --restart   x  ", {"--restart", "x"}},
      {R"(vesk.exe "")", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_windows_command_line(c.line), c.args) << c.line;
}

class ReadCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vesk-cl-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "a b");
    std::ofstream(dir / "a b" / "page é.html") << "<p>hi</p>";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(ReadCommandLine, FindsTheAddressAndOptions) {
  std::string file = (dir / "a b" / "page é.html").string();
  std::string file_url = "file://" + dir.string() + "/a%20b/page%20%C3%A9.html";
  struct Case {
    std::vector<std::string> args;
    bool uninstall, restart;
    std::optional<std::string> url;
  };
  const Case cases[] = {
      {{}, false, false, std::nullopt},
      {{"--restart"}, false, true, std::nullopt},
      {{"--uninstall", "https://x.org"}, true, false, std::nullopt},
      {{"  \"https://Example.org/A\"  "}, false, false, "https://Example.org/A"},
      {{"--restart", "https://a.org"}, false, true, "https://a.org"},
      {{"HTTP://UP.org"}, false, false, "HTTP://UP.org"},
      {{"about:blank"}, false, false, "about:blank"},
      {{"-"}, false, false, "https://duckduckgo.com/?q=-"},        // short: a candidate
      {{"--weird", "x.org"}, false, false, "https://x.org"},
      {{"m\xC3\xA9t\xC3\xA9o"}, false, false, "https://duckduckgo.com/?q=m%C3%A9t%C3%A9o"},
      {{file}, false, false, file_url},
      {{"\"\""}, false, false, std::nullopt},
      {{"vesk://coffre"}, false, false, "vesk://coffre"},
      {{"\xFF\xFE"}, false, false, "https://duckduckgo.com/?q=%EF%BF%BD%EF%BF%BD"},
  };
  for (const auto& c : cases) {
    LaunchRequest r = read_command_line(c.args, kDdg);
    std::string shown = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.uninstall, c.uninstall) << shown;
    EXPECT_EQ(r.restart, c.restart) << shown;
    EXPECT_EQ(r.launch_url, c.url) << shown;
  }
  // A path that does not exist is read like typed text: never a file URL.
  auto vanished = read_command_line({(dir / "vanished.html").string()}, kDdg);
  ASSERT_TRUE(vanished.launch_url);
  EXPECT_FALSE(vanished.launch_url->starts_with("file:"));
}

}  // namespace
}  // namespace vesk
