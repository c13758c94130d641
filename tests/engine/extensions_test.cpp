// Extensions on real WebKit: a content script runs in its own world on the
// pages it matches, talks to its background and keeps data; pages cannot
// reach the extension's API or its private files; an excluded site or a
// switched-off extension sees nothing of it.
#include "engine_fixture.h"
#include "loopback_server.h"

namespace vesk::testing {
namespace {

constexpr const char* kId = "mmmmnnnnooooppppaaaabbbbccccdddd";

// The page sets a global of its own and says in its title what it sees of
// the extension.
constexpr const char* kPage =
    "<!doctype html><title>page</title><body><script>window.pageVar = 1;"
    "document.title = 'page:' + typeof window.chrome;</script></body>";

// A page of another site probing what it can reach.
const std::string kProbe = std::string(
    "<!doctype html><title>probe</title><body><script>"
    "var h = window.webkit && window.webkit.messageHandlers ? typeof window.webkit.messageHandlers['veskext_") +
    kId + "'] : 'none';"
    "var base = 'chrome-extension://" + kId + "/';"
    "var get = function (p) { return fetch(base + p).then(function (r) { return r.ok ? r.text() : 'refused'; },"
    "  function () { return 'refused'; }); };"
    "Promise.all([get('content.js'), get('pub.txt')]).then(function (r) {"
    "  document.title = 'probe:' + h + ':' + typeof window.chrome + ':' + r[0].slice(0, 7) + ':' + r[1].trim(); });"
    "</script></body>";

// A page that waits for the content script's title, then adds the outline
// the extension's style gives its body.
constexpr const char* kStyled =
    "<!doctype html><title>styled</title><body><script>"
    "var t = setInterval(function () { if (document.title.indexOf('ext:') !== 0) return; clearInterval(t);"
    "  document.title += ':' + getComputedStyle(document.body).outlineColor; }, 20);"
    "</script></body>";

// Another site's page loaded in a view of the extension's pages.
const std::string kForeign = std::string(
    "<!doctype html><title>foreign</title><body><script>"
    "var h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers['veskext_") +
    kId + "'];"
    "var ask = h ? h.postMessage(JSON.stringify({m: 'storage.get', a: {keys: null}})).then("
    "  function () { return 'answered'; }, function () { return 'refused'; }) : Promise.resolve('none');"
    "ask.then(function (r) { document.title = 'foreign:' + typeof window.chrome + ':' + r; });"
    "</script></body>";

// A page with an about:blank and a srcdoc frame; its title tells where the
// content script left its mark (the address it saw, or null).
constexpr const char* kFrames =
    "<!doctype html><title>frames</title><body><iframe id=a src='about:blank'></iframe>"
    "<iframe id=b srcdoc='<p>x</p>'></iframe><script>"
    "onload = function () { setTimeout(function () {"
    "  var mark = function (d) { return d.documentElement.getAttribute('data-blank-ext'); };"
    "  document.title = 'frames:' + mark(document) + ':' + mark(a.contentDocument) + ':' + mark(b.contentDocument);"
    "}, 300); };</script></body>";

class ExtensionsEngine : public EngineTest {
 protected:
  ExtensionLoad load(bool enabled, std::optional<std::vector<std::string>> sites = std::nullopt) {
    return ExtensionLoad{.id = kId,
                         .dir = fs::path(VESK_TEST_DATA) / "extensions" / "marker",
                         .enabled = enabled,
                         .sites = std::move(sites),
                         .storage_file = root / "storage" / (std::string(kId) + ".json"),
                         .language = "fr"};
  }
  // A page view; `title` follows its title, `loaded` its finished loads.
  View* page(std::string& title, int& loaded) {
    ViewHandlers h;
    h.on_title = [&title](std::string t) { title = std::move(t); };
    h.on_load = [&loaded](bool started, std::string) { if (!started) ++loaded; };
    return make_view(ViewKind::Content, std::move(h));
  }
  // A page view at `path` of the loopback server, once its title starts
  // with `prefix` (or at the time limit).
  std::string title_at(const std::string& path, const std::string& prefix) {
    auto title = std::make_shared<std::string>();
    ViewHandlers h;
    h.on_title = [title](std::string t) { *title = std::move(t); };
    make_view(ViewKind::Content, std::move(h))->load_url(server.base() + path);
    spin_until([&] { return title->starts_with(prefix); }, 20000);
    return *title;
  }
  // A view of the extension's own pages (its popup, say).
  View* extension_view(std::string& title) {
    ViewSpec options;
    options.kind = ViewKind::Popup;
    options.extension = kId;
    options.handlers.on_title = [&title](std::string t) { title = std::move(t); };
    return add_view(std::move(options));
  }
  LoopbackServer server{{{"/page", {.body = kPage}}, {"/probe", {.body = kProbe}}, {"/styled", {.body = kStyled}},
                         {"/foreign", {.body = kForeign}}, {"/frames", {.body = kFrames}}}};
};

TEST_F(ExtensionsEngine, ContentScriptRunsInItsWorldTalksToItsBackgroundAndKeepsData) {
  auto added = context->extensions().add(load(true));
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(*added, kId);
  std::string title = title_at("/page", "ext");
  // The page's global is not seen from the extension's world; the
  // background answered; storage kept the value; messages in French first.
  EXPECT_EQ(title, R"(ext:undefined:{"pong":2,"tab":true}:/page:Marqueur:true)");
  // The stored data reaches the disk a moment later, or when the host goes
  // (the browser quits) if that comes first.
  const fs::path file = root / "storage" / (std::string(kId) + ".json");
  views.clear();
  context.reset();
  EXPECT_TRUE(fs::exists(file));
}

// While the browser starts, backgrounds wait; a content script's message
// wakes its extension's and has its answer.
TEST_F(ExtensionsEngine, AHeldBackBackgroundIsWokenByAMessageToIt) {
  context->extensions().hold_backgrounds(true);
  ASSERT_TRUE(context->extensions().add(load(true)));
  std::string title = title_at("/page", "ext");
  EXPECT_EQ(title, R"(ext:undefined:{"pong":2,"tab":true}:/page:Marqueur:true)");
}

TEST_F(ExtensionsEngine, APageReachesNeitherTheApiNorThePrivateFiles) {
  ASSERT_TRUE(context->extensions().add(load(true)));
  std::string title = title_at("/probe", "probe:");
  EXPECT_EQ(title, "probe:undefined:undefined:refused:public");
}

TEST_F(ExtensionsEngine, NothingRunsOnAnExcludedSiteOrWhenSwitchedOff) {
  for (bool enabled : {true, false}) {
    std::optional<std::vector<std::string>> sites;
    if (enabled) sites = std::vector<std::string>{"example.com"};  // the user kept it off 127.0.0.1
    ASSERT_TRUE(context->extensions().add(load(enabled, sites)));
    std::string title;
    int loaded = 0;
    View* v = page(title, loaded);
    v->load_url(server.base() + "/page");
    ASSERT_TRUE(spin_until([&] { return loaded > 0; }, 20000));
    spin_until([] { return false; }, 1500);  // time for a script that should not run
    EXPECT_EQ(title, "page:undefined") << (enabled ? "excluded site" : "switched off");
  }
}

// Switched off and on again in the same run, its scripts and styles come
// back in the pages opened after.
TEST_F(ExtensionsEngine, SwitchedOffAndOnAgainItRunsInNewPagesAgain) {
  ASSERT_TRUE(context->extensions().add(load(true)));
  std::string before_title;
  int before_loaded = 0;
  View* before = page(before_title, before_loaded);  // a tab open all along
  before->load_url(server.base() + "/page");
  ASSERT_TRUE(spin_until([&] { return before_title.starts_with("ext:"); }, 20000)) << before_title;
  context->extensions().enable(kId, false);
  context->extensions().enable(kId, true);
  std::string title;
  int loaded = 0;
  View* fresh = page(title, loaded);
  for (View* v : {before, fresh}) {
    std::string& t = v == before ? before_title : title;
    t.clear();
    v->load_url(server.base() + "/styled");
    ASSERT_TRUE(spin_until([&] { return t.find(":rgb(") != std::string::npos; }, 20000)) << t;
    EXPECT_EQ(t, R"(ext:undefined:{"pong":2,"tab":true}:/styled:Marqueur:true:rgb(255, 0, 0))")
        << (v == before ? "the tab open all along" : "a new tab");
  }
}

// A view of the extension's pages that goes to another site: that page has
// no API and its calls on the extension's handler are refused.
// match_about_blank: the frames without an address of their own get the
// script when their parent matches, and only then.
TEST_F(ExtensionsEngine, AboutBlankFramesGetTheScriptWhenTheirParentMatches) {
  for (bool allowed : {true, false}) {
    ExtensionLoad blank = load(true, allowed ? std::nullopt : std::optional(std::vector<std::string>{"example.com"}));
    blank.dir = fs::path(VESK_TEST_DATA) / "extensions" / "blank";
    ASSERT_TRUE(context->extensions().add(blank));
    std::string title = title_at("/frames", "frames:");
    if (allowed) EXPECT_EQ(title, "frames:" + server.base() + "/frames:about:blank:about:srcdoc");
    else EXPECT_EQ(title, "frames:null:null:null");
    context->extensions().remove(kId);
  }
}

TEST_F(ExtensionsEngine, AnotherSitesPageInAnExtensionViewGetsNothingOfIt) {
  ASSERT_TRUE(context->extensions().add(load(true)));
  std::string title;
  View* v = extension_view(title);
  v->load_url(std::string("chrome-extension://") + kId + "/popup.html");
  ASSERT_TRUE(spin_until([&] { return title == "Marker"; }, 20000)) << title;
  v->load_url(server.base() + "/foreign");
  ASSERT_TRUE(spin_until([&] { return title.starts_with("foreign:"); }, 20000)) << title;
  EXPECT_EQ(title, "foreign:undefined:refused");
}

}  // namespace
}  // namespace vesk::testing
