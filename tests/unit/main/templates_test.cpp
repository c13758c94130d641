/*
 * Checks plain text functions that need no browser fixture: filling the HTML templates of the
 * shell and the start page, and deciding from an address whether a view may load it.
 */
#include <gtest/gtest.h>

#include "main/pages/templates.h"
#include "main/views/navigation_rules.h"
#include "util/json.h"

namespace vesk {
namespace {

TEST(Templates, FillEveryPlaceholderOnceAndNeverInsideValues) {
  // The value for {{Y}} is itself the token __X__ and comes out untouched, so inserted values must
  // not be scanned again.
  EXPECT_EQ(fill_template("a __X__ b __X__ {{Y}}", {{"__X__", "1"}, {"{{Y}}", "__X__"}}),
            "a 1 b 1 __X__");
  std::string shell = render_shell("side", "papier", "/*i18n*/");
  EXPECT_NE(shell.find("data-mode=\"side\""), std::string::npos);
  EXPECT_NE(shell.find("data-theme=\"papier\""), std::string::npos);
  EXPECT_NE(shell.find("<script>/*i18n*/</script>"), std::string::npos);

  // A favourite named like a closing script tag stays text in the start page.
  Json home = {{"favs", {{{"name", "</script><b>x"}}}}};
  std::string page = render_start_page({json_for_script(home), "{}", "noir", "https://e/?q=", "E", ""});
  EXPECT_EQ(page.find("</script><b>"), std::string::npos);
  // JSON and JavaScript read an escaped slash as a plain one, so the name keeps its value while
  // the HTML parser sees no end of script.
  EXPECT_NE(page.find("<\\/script><b>x"), std::string::npos);
}

TEST(NavigationRules, ShellViewsStayOnTheProgramsOwnPages) {
  struct Case { const char* url; bool allowed; };
  // The host decides: text before an @ is user info, browsers read a backslash as a slash, and
  // localhost must be the last label.
  const Case cases[] = {
      {"http://vesk.localhost/start", true},   {"http://localhost:8080/", true},
      {"https://a.localhost/", true},          {"about:blank", true},
      {"data:text/html,x", true},              {"https://example.org/", false},
      {"http://evil.com@vesk.localhost/", true}, {"http://vesk.localhost@evil.com/", false},
      {"http://evil.com\\.localhost/", false},  {"HTTPS://EXAMPLE.ORG", false},
      {"http://localhost.evil.com/", false},   {"http://[::1]/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell_allows_navigation(c.url), c.allowed) << c.url;
}

TEST(NavigationRules, ThePanelStaysOnItsPages) {
  EXPECT_EQ(panel_navigation("http://vesk.localhost/reglages/dl"), PanelNavigation::Allow);
  EXPECT_EQ(panel_navigation("https://example.org/"), PanelNavigation::OpenInNewTab);
  EXPECT_EQ(panel_navigation("javascript:alert(1)"), PanelNavigation::Cancel);
  // Sharing the panel's host is not enough: the start page leaves for a tab like an outside site.
  EXPECT_EQ(panel_navigation("http://vesk.localhost/start"), PanelNavigation::OpenInNewTab);
}

}  // namespace
}  // namespace vesk
