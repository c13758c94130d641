/*
 * Drives the browser with the text messages that its bar, its pages and its popup send, and checks
 * what they change. The tests of the Messages fixture start a browser on fake platform parts, send
 * JSON through shell() or post(), then read the tab list, the calls the fake views recorded or the
 * last state sent to a view. The sender counts as much as the text: one key action may be obeyed
 * from the bar, rationed from the page in front and ignored from a tab behind. Each test calls
 * start() before it touches the state.
 */
#include <algorithm>

#include "browser_fixture.h"
#include "main/ipc/args.h"
#include "main/ipc/dispatch.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "main/views/views.h"

namespace vesk {
namespace {

using testing::BrowserTest;

// A value of the wrong type is never an error: text reads as "", an id as 0, and flags and bounded
// numbers as no value. A string "3" or a fraction 1.5 is not converted to an id.
TEST(Args, ReadLeniently) {
  Json b = Json::parse(R"({"s":"x","n":7,"neg":-1,"big":4294967297,"f":true,"str":"3","fl":1.5,"nul":null})");
  EXPECT_EQ(text_arg(b, "s"), "x");
  EXPECT_EQ(text_arg(b, "n"), "");
  EXPECT_EQ(id_arg(b, "n"), 7u);
  EXPECT_EQ(id_arg(b, "neg"), 0u);
  // 4294967297 is 2^32 + 1, so 1 remains.
  EXPECT_EQ(id_arg(b, "big"), 1u);  // low 32 bits
  EXPECT_EQ(id_arg(b, "str"), 0u);
  EXPECT_EQ(id_arg(b, "fl"), 0u);
  EXPECT_EQ(flag_arg(b, "f"), true);
  EXPECT_EQ(flag_arg(b, "n"), std::nullopt);
  // Out-of-range numbers move to the nearest bound: 7 rises to 32, and 2^32 + 1 drops to 100. The
  // bound applies before any narrowing, or the second would give 1. A negative number is no value
  // at all, not the lower bound.
  EXPECT_EQ(uint_arg(b, "n", 32, 200), 32u);
  EXPECT_EQ(uint_arg(b, "big", 0, 100), 100u);
  EXPECT_EQ(uint_arg(b, "neg", 0, 100), std::nullopt);
  EXPECT_EQ(id_arg(Json(), "n"), 0u);  // not an object at all
  // Text that is not JSON still decodes, to a message with an empty name. The key holding the name
  // depends on the sender: pages use "t", the shell uses "cmd".
  EXPECT_EQ(decode_message(IpcMessage::Kind::Shell, std::nullopt, "hello").name, "");
  EXPECT_EQ(decode_message(IpcMessage::Kind::Page, 1, R"({"t":"key"})").name, "key");
}

class Messages : public BrowserTest {};

TEST_F(Messages, HostileInputChangesNothing) {
  start("https://a.example/");
  open_url(*state, "https://b.example/", false);
  const auto before = ids();
  const TabId active = state->tabs.active_tab;
  // A parser or destructor that recursed once per level could run out of stack on 100000 nested
  // arrays.
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  std::string huge = R"({"cmd":"tabs.order","ids":[)";
  for (int i = 0; i < 200000; ++i) huge += "4294967295,";
  huge += "1]}";
  const std::string bodies[] = {
      "hello", "", "null", "[]", R"({"cmd":5})", R"({"cmd":"nope"})",
      R"({"cmd":"select","id":"1"})", R"({"cmd":"select","id":-1})",
      R"({"cmd":"select","id":1.0})", R"({"cmd":"close","id":999})",
      R"({"cmd":"close"})", R"({"cmd":"key","a":["newtab"]})", R"({"cmd":"key","a":"bogus"})",
      R"({"cmd":"vault.unlock","pass":"x"})", R"({"cmd":"games.open","id":999})", R"({"cmd":"games.open","id":"1"})",
      R"({"cmd":"tabs.order","ids":"1,2"})", R"({"cmd":"select","id":1,"id":2})",
      deep, R"({"cmd":)" + deep + "}",
  };
  for (const auto& b : bodies) {
    shell(b);
    // Each body also comes from the page in front and from id 999, which no tab has, so a shell
    // command must do nothing when a page sends it.
    post(PageMessage{active, b});
    post(PageMessage{999, b});
    EXPECT_EQ(ids(), before) << b.substr(0, 60);
    EXPECT_EQ(state->tabs.active_tab, active) << b.substr(0, 60);
  }
  // After the oversized order list only the number of tabs is compared, not their order: unknown
  // and repeated ids must neither add nor drop a tab.
  shell(huge);
  EXPECT_EQ(state->tabs.list.size(), 2u);
}

TEST_F(Messages, PagesActOnlyThroughTheirOwnTab) {
  start("https://a.example/");
  open_url(*state, "https://b.example/", false);
  open_url(*state, "https://c.example/", false);
  TabId first = ids()[0];
  TabId third = ids()[2];
  ASSERT_EQ(state->tabs.active_tab, third);
  // A background tab has no keyboard: its key messages do nothing.
  post(PageMessage{first, R"({"t":"key","a":"closetab"})"});
  post(PageMessage{first, R"({"t":"key","a":"newtab"})"});
  EXPECT_EQ(state->tabs.list.size(), 3u);
  EXPECT_EQ(state->tabs.active_tab, third);
  // The tab in front does.
  post(PageMessage{third, R"({"t":"key","a":"nexttab"})"});
  // Next from the last of three tabs wraps round to the first. That tab is now in front, so the
  // closetab it sends below is obeyed, unlike the same message earlier.
  EXPECT_EQ(state->tabs.active_tab, first);
  post(PageMessage{first, R"({"t":"key","a":"closetab"})"});
  EXPECT_EQ(state->tabs.list.size(), 2u);
}

TEST_F(Messages, PageKeyActionsGoAtAPersonsPace) {
  start("https://a.example/");
  TabId page = ids()[0];
  auto reloads = [&] {
    const auto& done = view_of_tab(0)->actions;
    return std::count(done.begin(), done.end(), "reload");
  };
  // The fake clock stands still during the loop, so all 50 messages fall at the same instant.
  for (int i = 0; i < 50; ++i) post(PageMessage{page, R"({"t":"key","a":"reload"})"});
  EXPECT_EQ(reloads(), 10);  // a flood is cut at ten a second
  // A full second on the fake clock makes room again, so one more reload passes: 10 + 1 = 11.
  platform.fake_loop.advance(Millis(1000));
  post(PageMessage{page, R"({"t":"key","a":"reload"})"});
  EXPECT_EQ(reloads(), 11);
  shell(R"({"cmd":"key","a":"reload"})");  // the browser's own bar is not limited
  EXPECT_EQ(reloads(), 12);
}

TEST_F(Messages, PopupMessagesOnlyFromTheOpenPopup) {
  start("https://a.example/");
  auto view = platform.web->create_view({});
  ASSERT_TRUE(view);
  // The popup is put straight into the state under number 42. A message numbered 41 does not match
  // it, so its "close" must leave this one open.
  state->popup = Popup{std::move(*view), 42, 900.0, std::nullopt, platform.fake_loop.now()};
  post(PopupMessage{41, "close"});
  EXPECT_TRUE(state->popup);
  post(PopupMessage{42, R"({"t":"size","w":2000,"h":10})"});
  // The 2000 by 10 asked for is held to 800 by 32, and x follows from the 900 given above: 900 -
  // 800 = 100.
  EXPECT_EQ(fake(state->popup->view)->rect, (Rect{100, 78, 800, 32}));
  post(PopupMessage{42, R"j({"t":"nav","url":"javascript:alert(1)"})j"});
  post(PopupMessage{42, R"({"t":"open","url":"file:///etc/passwd"})"});
  // The single load is the one from start(): the script and file addresses reached neither this
  // tab nor a new one.
  EXPECT_EQ(view_of_tab(0)->loads.size(), 1u);
  EXPECT_EQ(state->tabs.list.size(), 1u);
  post(PopupMessage{42, R"({"t":"open","url":"https://ext.example/"})"});
  EXPECT_EQ(state->tabs.list.size(), 2u);
  EXPECT_FALSE(state->popup);  // opening a tab closes the popup
  state->popup = Popup{std::move(*platform.web->create_view({})), 43, std::nullopt, std::nullopt,
                       platform.fake_loop.now()};
  post(PopupMessage{43, "close"});
  EXPECT_FALSE(state->popup);
}

TEST_F(Messages, BarSnapshotWithThePanelActive) {
  start("https://mail.example.co.uk/inbox");
  shell(R"({"cmd":"ready"})");  // the bar's document has loaded
  Json j = last_state(bar());
  // "co.uk" is a public suffix, so the site keeps three labels, not two.
  EXPECT_EQ(j["site"], "example.co.uk");
  EXPECT_EQ(j["url"], "https://mail.example.co.uk/inbox");
  shell(R"({"cmd":"panel"})");
  j = last_state(bar());
  EXPECT_EQ(j["url"], "vesk://r\xC3\xA9glages");
  EXPECT_EQ(j["panel"], true);
  EXPECT_EQ(j["site"], "");
  ASSERT_EQ(j["tabs"].size(), 2u);
  EXPECT_EQ(j["tabs"][1], Json::parse(R"({"id":2,"title":"Réglages","url":"http://vesk.localhost/reglages",
                                          "loading":false,"ghost":false,"settings":true})"));
  EXPECT_EQ(j["theme"], "noir");
  EXPECT_EQ(j["vars"], Json::object());
  // Only the presence of these keys is checked, whatever their values.
  for (const char* key : {"active", "kept", "ghost", "vault", "login", "pinned", "dl", "fav"})
    EXPECT_TRUE(j.contains(key)) << key;
  // The settings tab gets its own, larger state in its own view, apart from the bar's.
  Json p = last_state(view_of_tab(1));
  EXPECT_EQ(p["page"]["name"], "menu");
  EXPECT_EQ(p["version"], "3.0.0");
  EXPECT_EQ(p["engines"][0], Json::parse(R"({"id":"ddg","name":"DuckDuckGo"})"));
  for (const char* key : {"theme", "vars", "version", "dataDir", "page", "lang", "langs", "engine",
                          "engines", "themes", "custom", "bg", "logo", "myThemes", "myTheme",
                          "myDirty", "site", "siteKept", "kept", "autoclean", "lastClean", "stream",
                          "isDefault", "favs", "fav", "dl", "dlcfg", "vault", "login", "ext", "games",
                          "audio", "backup"})
    EXPECT_TRUE(p.contains(key)) << key;
  EXPECT_EQ(p["kept"].size(), 4u);  // the four sites kept by default
  EXPECT_TRUE(p["vault"]["entries"].empty());
}

TEST_F(Messages, SideSnapshotIsSentOnlyWhenItChanges) {
  start();
  set_side_view(*state, true);
  auto* side = fake(state->side->view);
  auto count = [&] {
    // Only scripts that carry the state are counted, so other scripts run in the side view do not
    // disturb the test.
    return std::count_if(side->scripts.begin(), side->scripts.end(),
                         [](const std::string& s) { return s.starts_with("window.veskState"); });
  };
  // This first refresh brings the side view up to date, so the next one has nothing new to send.
  refresh_states(*state);
  auto n = count();
  refresh_states(*state);
  EXPECT_EQ(count(), n);
  // A document that has just loaded holds nothing sent before, so "ready" sends the state again
  // even when it is unchanged.
  shell(R"({"cmd":"ready"})");
  EXPECT_EQ(count(), n + 1);
}

TEST_F(Messages, CopyCleanPutsTheCleanLinkOnTheClipboard) {
  start("https://shop.example/p?id=3&utm_source=news&fbclid=abc");
  shell(R"({"cmd":"copyclean"})");
  EXPECT_EQ(platform.fake_system.clipboard, "https://shop.example/p?id=3");
  EXPECT_EQ(bar()->scripts.back(), "window.veskToast && veskToast(\"Lien propre copi\xC3\xA9\")");
  // Emptied first, so that text left from the first copy cannot be mistaken for a new one.
  platform.fake_system.clipboard.clear();
  shell(R"({"cmd":"key","a":"newtab"})");
  shell(R"({"cmd":"copyclean"})");  // the start page: nothing
  EXPECT_EQ(platform.fake_system.clipboard, "");
}

// The bar's document loads after the first tab: on a start page, the
// person's first keys go to the address; on a site they stay with the page.
TEST_F(Messages, TheBarTakesTheTypingOnceLoadedOverAStartPageOnly) {
  // No url means the start page. A "ready" must name the bar as its view to take the focus; one
  // without a view does not.
  struct Case { std::optional<std::string> url; std::string ready; bool takes; };
  const Case cases[] = {
      {std::nullopt, R"({"cmd":"ready","view":"bar"})", true},
      {std::nullopt, R"({"cmd":"ready","view":"side"})", false},
      {std::nullopt, R"({"cmd":"ready"})", false},
      {"https://example.org/", R"({"cmd":"ready","view":"bar"})", false},
      {"vesk://coffre", R"({"cmd":"ready","view":"bar"})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ready + " " + c.url.value_or("start page"));
    // Every case needs a new browser, so the loop runs the fixture's own steps by hand. GoogleTest
    // also runs them around the whole test, so both must bear being repeated.
    SetUp();
    start(c.url);
    // Read after start(), so that only a focus caused by the "ready" message counts.
    int before = bar()->focused;
    shell(c.ready);
    EXPECT_EQ(bar()->focused > before, c.takes);
    TearDown();
  }
}

}  // namespace
}  // namespace vesk
