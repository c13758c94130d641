// An extension's blocking rules on real WebKit: its rule set's rule keeps a
// request from ever reaching a loopback server, a dynamic rule added from
// its popup does too (and is kept beside its storage), a rule the engine's
// lists cannot say is noted, and once the extension is switched off the
// requests go through again.
#include <algorithm>

#include "engine_fixture.h"
#include "loopback_server.h"
#include "platform/gtk/gtk_extensions.h"
#include "util/files.h"

namespace vesk::testing {
namespace {

constexpr const char* kId = "ppppoooonnnnmmmmllllkkkkjjjjiiii";

// Asks for images (each address new, so nothing comes from a cache) and
// says in its title when all have loaded or failed.
std::string images_page(const std::string& names) {
  return "<!doctype html><title>images</title><body><script>"
         "var names = [" + names + "], left = names.length;"
         "names.forEach(function (n) { var i = new Image();"
         "  i.onload = i.onerror = function () { if (--left === 0) document.title = 'images:done'; };"
         "  i.src = '/' + n + '?' + Date.now() + Math.random(); });"
         "</script></body>";
}

class ExtensionsEngineRules : public EngineTest {
 protected:
  gtk::ExtensionRules& rules() { return dynamic_cast<gtk::GtkExtensionHost&>(context->extensions()).rules(); }
  ExtensionLoad load(bool enabled, std::optional<std::vector<std::string>> sites = std::nullopt) {
    return ExtensionLoad{.id = kId,
                         .dir = fs::path(VESK_TEST_DATA) / "extensions" / "blocker",
                         .enabled = enabled,
                         .sites = std::move(sites),
                         .storage_file = root / "storage" / (std::string(kId) + ".json"),
                         .language = "fr"};
  }
  bool settled() { return spin_until([&] { return !rules().busy(); }, 60000); }
  // How many times the server was asked for `name`, after one more load of
  // the page in a new tab.
  std::size_t asked_after_load(const std::string& name, const std::string& page = "/images") {
    std::string title;
    ViewHandlers h;
    h.on_title = [&title](std::string t) { title = std::move(t); };
    View* v = make_view(ViewKind::Content, std::move(h));
    v->load_url(server.base() + page);
    EXPECT_TRUE(spin_until([&] { return title == "images:done"; }, 20000)) << title;
    return count(name);
  }
  std::size_t count(const std::string& name) {
    auto asked = server.asked();
    return static_cast<std::size_t>(std::count_if(asked.begin(), asked.end(),
                                                  [&](const std::string& p) { return p.starts_with("/" + name + "?"); }));
  }
  // A view of the extension's popup page at `hash`; its title once it says
  // one starting with `done`.
  std::string popup(const std::string& hash, const std::string& done) {
    std::string title;
    ViewSpec options;
    options.kind = ViewKind::Popup;
    options.extension = kId;
    options.handlers.on_title = [&title](std::string t) { title = std::move(t); };
    View* view = add_view(std::move(options));
    if (!view) return "";
    view->load_url(std::string("chrome-extension://") + kId + "/popup.html" + hash);
    EXPECT_TRUE(spin_until([&] { return title.starts_with(done) || title.starts_with("err:"); }, 20000)) << title;
    return title;
  }
  LoopbackServer server{{{"/images", {.body = images_page("'blocked-static', 'blocked-dynamic', 'allowed'")}},
                         {"/precedence", {.body = images_page("'redir-from', 'prio-allowed', 'prio-blocked', 'allowed'")}}}};
};

TEST_F(ExtensionsEngineRules, StaticAndDynamicRulesBlockUntilSwitchedOff) {
  ASSERT_TRUE(context->extensions().add(load(true)));
  ASSERT_TRUE(settled());
  // The rule set's block rule: the server never sees that image.
  EXPECT_EQ(asked_after_load("allowed"), 1u);
  EXPECT_EQ(count("blocked-static"), 0u);
  EXPECT_EQ(count("blocked-dynamic"), 1u);
  // The rule with an alternative the engine cannot read is noted, not used.
  auto notes = rules().notes(kId);
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& n) { return n.starts_with("base #2: "); }))
      << (notes.empty() ? "no notes" : notes[0]);

  // A dynamic rule from the extension's popup; an invalid one is refused.
  std::string title = popup("#add", "dyn:");
  EXPECT_EQ(title, "dyn:1:10:base:Rule with id 0: Rule id must be a positive integer.");
  ASSERT_TRUE(settled());
  auto kept = read_file(root / "storage" / (std::string(kId) + ".rules.json"));
  ASSERT_TRUE(kept);
  EXPECT_NE(kept->find("/blocked-dynamic"), std::string::npos);

  EXPECT_EQ(asked_after_load("allowed"), 2u);
  EXPECT_EQ(count("blocked-static"), 0u);
  EXPECT_EQ(count("blocked-dynamic"), 1u);  // not asked again

  // Switched off: every request goes through.
  context->extensions().enable(kId, false);
  EXPECT_EQ(asked_after_load("allowed"), 3u);
  EXPECT_EQ(count("blocked-static"), 1u);
  EXPECT_EQ(count("blocked-dynamic"), 2u);
}

// Session rules from the popup: at one address a block and an allow of
// different priorities, the higher one winning either way; a redirect, which
// this engine's lists do not apply, is left out with its note (and the
// request goes where it went).
TEST_F(ExtensionsEngineRules, SessionRulesFollowPriorityAndARedirectIsLeftOut) {
  ASSERT_TRUE(context->extensions().add(load(true)));
  ASSERT_TRUE(settled());
  auto rule = [](int id, int priority, Json action, const char* filter) {
    return Json{{"id", id}, {"priority", priority}, {"action", std::move(action)},
                {"condition", {{"urlFilter", filter}, {"resourceTypes", {"image"}}}}};
  };
  Json session = Json::array(
      {rule(20, 1, {{"type", "redirect"}, {"redirect", {{"url", server.base() + "/redir-to?x"}}}}, "/redir-from"),
       rule(21, 1, {{"type", "block"}}, "/prio-allowed"), rule(22, 2, {{"type", "allow"}}, "/prio-allowed"),
       rule(23, 1, {{"type", "allow"}}, "/prio-blocked"), rule(24, 2, {{"type", "block"}}, "/prio-blocked")});
  gchar* hash = g_uri_escape_string(session.dump().c_str(), nullptr, FALSE);
  EXPECT_EQ(popup(std::string("#session=") + hash, "session:"), "session:5");
  g_free(hash);
  ASSERT_TRUE(settled());
  EXPECT_EQ(asked_after_load("allowed", "/precedence"), 1u);
  EXPECT_EQ(count("redir-from"), 1u);
  EXPECT_EQ(count("redir-to"), 0u);
  auto notes = rules().notes(kId);
  EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                          [](const std::string& n) { return n == "_session #20: the engine's content blockers do not redirect"; }));
  EXPECT_EQ(count("prio-allowed"), 1u);
  EXPECT_EQ(count("prio-blocked"), 0u);
}

// Kept by the person to another site, its rules leave 127.0.0.1's pages alone;
// allowed there, they block again.
TEST_F(ExtensionsEngineRules, RulesActOnlyOnTheSitesThePersonAllows) {
  ASSERT_TRUE(context->extensions().add(load(true, std::vector<std::string>{"example.com"})));
  ASSERT_TRUE(settled());
  EXPECT_EQ(asked_after_load("allowed"), 1u);
  EXPECT_EQ(count("blocked-static"), 1u);
  ASSERT_TRUE(context->extensions().add(load(true, std::vector<std::string>{"example.com", "127.0.0.1"})));
  ASSERT_TRUE(settled());
  EXPECT_EQ(asked_after_load("allowed"), 2u);
  EXPECT_EQ(count("blocked-static"), 1u);
}

// Loaded again (the next start), the dynamic rule is read back and blocks
// from the first page on; the compiled list is kept in the web folder.
TEST_F(ExtensionsEngineRules, DynamicRulesComeBackAtTheNextStart) {
  fs::create_directories(root / "storage");
  Json kept = {{"dynamic", Json::array({{{"id", 10}, {"action", {{"type", "block"}}},
                                         {"condition", {{"urlFilter", "/blocked-dynamic"}, {"resourceTypes", {"image"}}}}}})},
               {"enabled", Json::array({"base"})}};
  ASSERT_TRUE(write_file_atomic(root / "storage" / (std::string(kId) + ".rules.json"), kept.dump()));
  ASSERT_TRUE(context->extensions().add(load(true)));
  ASSERT_TRUE(settled());
  EXPECT_EQ(asked_after_load("allowed"), 1u);
  EXPECT_EQ(count("blocked-static"), 0u);
  EXPECT_EQ(count("blocked-dynamic"), 0u);
  // The compiled list is in the web folder's store, under the extension's name.
  bool found = false;
  for (const auto& e : fs::directory_iterator(root / "web" / "filtres-extensions"))
    found = found || e.path().filename().string().find(kId) != std::string::npos;
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vesk::testing
