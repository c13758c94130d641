// What the engine does for the browser's page tools: links asked for in a
// new tab, the find controller's count, zoom, the history a closed tab
// comes back with, and the state the bar shows.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <cstdlib>

#include "engine_fixture.h"
#include "platform/gtk/gobject_ptr.h"
#include "loopback_server.h"

namespace vesk {
namespace {

using testing::Answer;
using testing::LoopbackServer;
using testing::spin_until;

using PageTools = testing::EngineTest;

struct NewTab {
  std::string url;
  Opening how;
};

// A real click of the X server on the page (modifiers of synthetic DOM
// events never reach the engine's navigation), with the keys held.
bool click_page(const std::string& button, const std::string& keys) {
  // With "ctrl+shift" and button 1 the command holds keydown ctrl+shift, click 1, keyup
  // ctrl+shift. With no keys both parts stay empty and only the click is sent.
  std::string down, up;
  if (!keys.empty()) {
    down = " keydown " + keys;
    up = " keyup " + keys;
  }
  // The search waits for a visible window with exactly this title, and %1 stands for the first one
  // found. The point 60,60 lies on the link, which fills the width and 280 pixels of height.
  std::string cmd = "xdotool search --sync --onlyvisible --name '^vesk$' mousemove --window %1 60 60" + down +
                    " click " + button + up + " >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

TEST_F(PageTools, CtrlAndMiddleClicksAskForANewTabAndLeaveThePage) {
  LoopbackServer server({
      {"/page", {.body = "<a id=l href='/target' style='display:block;width:100%;height:280px'>link</a>"}},
      {"/target", {.body = "<p>target</p>"}},
  });
  std::vector<NewTab> asked;
  bool loaded = false;
  View* v = make_view(ViewKind::Content, {
      .on_navigation = [](const std::string&) { return true; },
      .on_new_window = [&](const std::string& u, Opening how) { asked.push_back({u, how}); },
      .on_load = [&](bool started, std::string) { loaded = !started; },
  });
  v->load_url(server.base() + "/page");
  ASSERT_TRUE(spin_until([&] { return loaded; }));

  struct Case {
    const char* button;
    const char* keys;
    Opening how;
  } cases[] = {
      {"1", "ctrl", Opening::Background},
      {"2", "", Opening::Background},
      {"1", "ctrl+shift", Opening::Foreground},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so that asked[0] is the answer to this click and not to the one
    // before.
    asked.clear();
    ASSERT_TRUE(click_page(c.button, c.keys)) << "xdotool could not click";
    ASSERT_TRUE(spin_until([&] { return !asked.empty(); }, 5000)) << c.button << " " << c.keys << " now at " << v->url();
    EXPECT_EQ(asked[0].url, server.base() + "/target");
    EXPECT_EQ(asked[0].how, c.how) << c.button << " " << c.keys;
  }
  // The address and the server's list are checked for something that must not happen, so a late
  // navigation gets time to show first.
  spin_until([] { return false; }, 500);
  EXPECT_EQ(v->url(), server.base() + "/page") << "the page itself stays";
  auto a = server.asked();
  EXPECT_EQ(std::count(a.begin(), a.end(), "/target"), 0) << "nothing was fetched in this tab";
}

TEST_F(PageTools, FindCountsTheMatchesOfThePage) {
  // Empty means no report yet, which a plain number could not tell from a report of 0 matches. The
  // second search depends on that.
  std::optional<unsigned> count;
  bool loaded = false;
  View* v = make_view(ViewKind::Content, {
      .on_load = [&](bool started, std::string) { loaded = !started; },
      .on_find = [&](unsigned n) { count = n; },
  });
  v->load_html("<p>Vesk est l\xC3\xA9ger. vesk, VESK et encore vesk.</p><p>rien</p>", "http://127.0.0.1/");
  ASSERT_TRUE(spin_until([&] { return loaded; }));
  v->find("vesk", 0);
  ASSERT_TRUE(spin_until([&] { return count.has_value(); }));
  // Vesk, vesk, VESK and vesk: upper and lower case count alike.
  EXPECT_EQ(*count, 4u);
  count.reset();
  v->find("introuvable", 0);
  ASSERT_TRUE(spin_until([&] { return count.has_value(); }));
  EXPECT_EQ(*count, 0u);
}

TEST_F(PageTools, ZoomScalesThePage) {
  std::vector<std::string> inbox;
  bool loaded = false;
  View* v = make_view(ViewKind::Content, {
      .on_message = [&](std::string m) { inbox.push_back(std::move(m)); },
      .on_load = [&](bool started, std::string) { loaded = !started; },
  });
  v->load_html("<p>page</p>", "http://127.0.0.1/");
  ASSERT_TRUE(spin_until([&] { return loaded; }));
  // Asks the page for its width in CSS pixels. The inbox is emptied first so that an older answer
  // is not read, and a timeout gives 0.
  auto width = [&] {
    inbox.clear();
    v->eval("ipc.postMessage(String(window.innerWidth))");
    spin_until([&] { return !inbox.empty(); });
    return inbox.empty() ? 0 : std::stoi(inbox.back());
  };
  int normal = width();
  // Two failed measurements would both be 0 and pass the comparison below, so the first one has to
  // be a plausible width.
  ASSERT_GT(normal, 100);
  v->set_zoom(2.0);
  // At twice the scale the same view holds half as many CSS pixels, say 200 instead of 400. The
  // margin of 2 allows for rounding.
  EXPECT_NEAR(width(), normal / 2, 2);
}

TEST_F(PageTools, AClosedTabsHistoryComesBackInANewView) {
  LoopbackServer server({
      {"/one", {.body = "<p>one</p>"}},
      {"/two", {.body = "<p>two</p>"}},
  });
  PageState state;
  int finished = 0;
  // Both views get these handlers and so write to the same state and counter.
  ViewHandlers h{
      .on_navigation = [](const std::string&) { return true; },
      .on_load = [&](bool started, std::string) { finished += started ? 0 : 1; },
      .on_page_state = [&](PageState s) { state = s; },
  };
  View* first = make_view(ViewKind::Content, h);
  first->load_url(server.base() + "/one");
  ASSERT_TRUE(spin_until([&] { return finished == 1; }));
  EXPECT_FALSE(state.can_go_back);
  EXPECT_FALSE(state.secure) << "plain http";
  first->load_url(server.base() + "/two");
  // The end of the load and the page state come through separate handlers, so the test waits for
  // both before it takes the history.
  ASSERT_TRUE(spin_until([&] { return finished == 2 && state.can_go_back; }));
  std::string history = first->session_state();
  ASSERT_FALSE(history.empty());

  // The first view left the counter at 2 and can_go_back true. Without this reset the waits on the
  // new view could be met by the old values.
  finished = 0;
  state = {};
  View* again = make_view(ViewKind::Content, h);
  ASSERT_TRUE(again->restore_session_state(history));
  // No address is loaded by the test: restoring the state is enough to make the view load the
  // entry the history stood at.
  ASSERT_TRUE(spin_until([&] { return finished == 1; }));
  EXPECT_EQ(again->url(), server.base() + "/two");
  ASSERT_TRUE(spin_until([&] { return state.can_go_back; })) << "the way back came with it";
  again->go_back();
  ASSERT_TRUE(spin_until([&] { return finished == 2; }));
  EXPECT_EQ(again->url(), server.base() + "/one");
  EXPECT_TRUE(state.can_go_forward);
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Start pages share one web process; a start page that goes to a site
// leaves it, so a site's process never holds the other start pages.
TEST_F(PageTools, AStartPageThatGoesToASiteLeavesTheSharedProcess) {
  LoopbackServer server({{"/site", {.body = "<p>site</p>"}}});
  int a_gone = 0, b_gone = 0, a_loads = 0, b_loads = 0;
  // The handlers refer to the counters passed in, not to copies. Those are declared before the
  // views, so they outlive them.
  auto start_page_view = [&](int& gone, int& loads) {
    ViewSpec o;
    o.kind = ViewKind::Content;
    o.own_page = true;
    o.visible = true;
    o.bounds = {0, 0, 400, 300};
    o.handlers.on_navigation = [](const std::string&) { return true; };
    o.handlers.on_load = [&loads](bool started, std::string) { loads += started ? 0 : 1; };
    o.handlers.on_process_gone = [&gone] { ++gone; };
    return o;
  };
  auto a = context->create_view(start_page_view(a_gone, a_loads));
  auto b = context->create_view(start_page_view(b_gone, b_loads));
  ASSERT_TRUE(a && b);
  (*a)->load_url("http://vesk.localhost/start");
  (*b)->load_url("http://vesk.localhost/start");
  // Both pages have to be up before one moves on, or the processes could not be told apart later.
  ASSERT_TRUE(spin_until([&] { return a_loads == 1 && b_loads == 1; }));
  // The start pages are drawn without the GL compositor; the site gets the
  // engine's own choice back.
  auto policy = [](View& v) {
    return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(gtk::engine_view_of(v)));
  };
  // Settings made afresh carry the engine's default, so the test compares with that and not with a
  // fixed policy.
  gtk::GObjectPtr<WebKitSettings> fresh(webkit_settings_new());
  WebKitHardwareAccelerationPolicy engine_choice = webkit_settings_get_hardware_acceleration_policy(fresh.get());
  EXPECT_EQ(policy(**a), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  (*a)->load_url(server.base() + "/site");
  ASSERT_TRUE(spin_until([&] { return a_loads == 2; }));
  EXPECT_EQ(policy(**a), engine_choice);
  // The change for one view must not reach the other, which still shows a start page.
  EXPECT_EQ(policy(**b), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Ending the process is how the test sees who lives in it: if the two views still shared one, b
  // would report its end as well.
  webkit_web_view_terminate_web_process(gtk::engine_view_of(**a));
  ASSERT_TRUE(spin_until([&] { return a_gone == 1; }));
  // b's report could come after a's, so the count is read only after a further wait.
  spin_until([] { return false; }, 1000);
  EXPECT_EQ(b_gone, 0) << "the site ran in the start pages' process";
}

}  // namespace
}  // namespace vesk
