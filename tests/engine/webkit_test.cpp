// The GTK backend against a real WebKit under Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "desktop_apps.h"
#include "engine_fixture.h"
#include "loopback_server.h"
#include "main/views/navigation_rules.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/scheme_urls.h"
#include "util/json.h"

namespace vesk {
namespace {

using testing::LoopbackServer;
using testing::spin_until;

namespace fs = std::filesystem;

using Engine = testing::EngineTest;

// The page itself fetches its background with an open-ended Range header and reports what it got,
// so the status, the headers and the byte count are checked as a real media request would see
// them.
TEST_F(Engine, BackgroundVideoIsServedInRanges) {
  std::ofstream(root / "fond-1.mp4", std::ios::binary) << std::string(1000, 'v');
  // The cached entry and the page that uses it are both in place before the view loads, since the
  // fetch starts as soon as the script runs.
  cache->write([&](PageCacheData& d) { d.background = CachedFile{"fond-1.mp4", root / "fond-1.mp4", nullptr}; });
  std::string got;
  // A rejected fetch posts plain text beginning with "error" instead of JSON. That ends the wait
  // too, then fails the parse below, which prints the reason.
  cache->write([](PageCacheData& d) { d.start_html = R"(<script>
    fetch('/fond?v=1', {headers: {Range: 'bytes=100-'}}).then(async r => ipc.postMessage(JSON.stringify({
      s: r.status, ct: r.headers.get('Content-Type'), ar: r.headers.get('Accept-Ranges'),
      cr: r.headers.get('Content-Range'), cl: r.headers.get('Content-Length'),
      n: (await r.arrayBuffer()).byteLength })), e => ipc.postMessage('error ' + e));
  </script>)"; });
  View* v = make_view(ViewKind::Content, {.on_message = [&](std::string m) { got = m; }});
  v->load_url("http://vesk.localhost/start");
  ASSERT_TRUE(spin_until([&] { return !got.empty(); })) << "no answer from the page";
  auto j = parse_json(got);
  ASSERT_TRUE(j) << got;
  EXPECT_EQ((*j)["s"], 206);
  EXPECT_EQ((*j)["ct"], "video/mp4");
  EXPECT_EQ((*j)["ar"], "bytes");
  // "bytes=100-" has no end, so the range runs to the last byte: first 100, last 999, total 1000,
  // which makes 1000 - 100 = 900 bytes of body.
  EXPECT_EQ((*j)["cr"], "bytes 100-999/1000");
  EXPECT_EQ((*j)["cl"], "900");
  EXPECT_EQ((*j)["n"], 900);
}

// Each page posts a text of its own, and each view collects into a separate list. Comparing whole
// lists catches both a message that went to the wrong view and one delivered twice.
TEST_F(Engine, EachViewHearsOnlyItsOwnPage) {
  cache->write([](PageCacheData& d) {
    d.start_html = "<script>ipc.postMessage('start page')</script>";
    d.panel_html = "<script>ipc.postMessage('panel page')</script>";
  });
  std::vector<std::string> bar, content, panel;
  View* b = make_view(ViewKind::Shell, {.on_message = [&](std::string m) { bar.push_back(m); }});
  View* c = make_view(ViewKind::Content, {.on_message = [&](std::string m) { content.push_back(m); }});
  View* p = make_view(ViewKind::Panel, {.on_message = [&](std::string m) { panel.push_back(m); }});
  b->load_html("<script>ipc.postMessage('bar')</script>", "http://vesk.localhost/");
  c->load_url("http://vesk.localhost/start");
  p->load_url("http://vesk.localhost/reglages");
  ASSERT_TRUE(spin_until([&] { return !bar.empty() && !content.empty() && !panel.empty(); }));
  EXPECT_EQ(bar, std::vector<std::string>{"bar"});
  EXPECT_EQ(content, std::vector<std::string>{"start page"});
  EXPECT_EQ(panel, std::vector<std::string>{"panel page"});
  EXPECT_EQ(c->url(), "http://vesk.localhost/start");  // reported in the core's form
}

// The navigation callback records each address before giving the shell's own verdict, so the test
// can tell a navigation that was refused from one that was never tried.
TEST_F(Engine, TheBarViewCancelsOutsideAddresses) {
  std::vector<std::string> asked;
  bool loaded_outside = false;
  View* b = make_view(ViewKind::Shell, {
      .on_navigation = [&](const std::string& url) {
        asked.push_back(url);
        return shell_allows_navigation(url);
      },
      .on_load = [&](bool, std::string url) { if (url.starts_with("https://")) loaded_outside = true; },
  });
  b->load_html("<script>setTimeout(() => location.href = 'https://example.org/', 10)</script>",
               "http://vesk.localhost/");
  // Without this wait the checks below would also pass if the script's timer had not fired yet.
  ASSERT_TRUE(spin_until([&] {
    return std::find(asked.begin(), asked.end(), "https://example.org/") != asked.end();
  }));
  // The predicate never holds, so this runs the loop for the whole delay and gives a load that was
  // let through the time to report itself.
  spin_until([] { return false; }, 300);
  EXPECT_FALSE(loaded_outside);
  EXPECT_TRUE(b->url().starts_with("http://vesk.localhost/"));
}

// The JIT setting of each web process below this one, by process id.
std::map<int, std::string> web_processes_jit() {
  // Maps each process to its parent, read from /proc, so that descendants can be told from WebKit
  // processes belonging to other programs or other test runs.
  std::map<int, int> parent;
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // The command name stands in parentheses and may itself hold spaces or a parenthesis, so
    // fields are read after the last ')'. From "42 (a) b) S 7" this takes state "S" and parent 7.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    std::string state;
    int ppid = 0;
    rest >> state >> ppid;
    try {
      // Entries such as "self" also have a stat file but no number for a name; stoi throws on them
      // and they are left out.
      parent[std::stoi(e.path().filename().string())] = ppid;
    } catch (const std::exception&) {
    }
  }
  auto below_us = [&](int pid) {
    // Climbs from parent to parent until it meets this process. A parent missing from the map
    // gives 0, which ends the climb like process 1 does.
    for (int p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == ::getpid()) return true;
    return false;
  };
  std::map<int, std::string> out;
  for (const auto& [pid, ppid] : parent) {
    std::error_code ec;
    fs::path exe = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
    // The link cannot be read for a process that has just ended or belongs to someone else; such a
    // process is skipped, not treated as an error.
    if (ec || exe.filename() != "WebKitWebProcess" || !below_us(pid)) continue;
    std::ifstream env(fs::path("/proc") / std::to_string(pid) / "environ");
    std::string entry;
    out[pid] = "(unset)";
    // The environ file holds the environment a process was started with, as NUL-separated entries.
    // "JSC_useJIT=" is 11 characters long, so "JSC_useJIT=false" gives "false"; with no such entry
    // the value stays "(unset)".
    while (std::getline(env, entry, '\0'))
      if (entry.starts_with("JSC_useJIT=")) out[pid] = entry.substr(11);
  }
  return out;
}

// The program's own views run in a process without the JIT; web pages
// keep it, and so does every process started after the shell's.
TEST_F(Engine, OnlyTheShellsProcessRunsWithoutTheJit) {
  LoopbackServer server({{"/page", {.body = "<p>page</p>"}}});
  int bar_loads = 0;
  // A web page is loaded before the bar exists, so the processes listed here serve web content and
  // any new one after the bar's load can be put down to the bar.
  ASSERT_TRUE(load_page(server.base() + "/page"));
  auto before = web_processes_jit();
  ASSERT_FALSE(before.empty());
  for (const auto& [pid, jit] : before) EXPECT_EQ(jit, "true") << pid;

  // The callback runs at the start and at the end of a load; adding !started counts only the ends.
  View* b = make_view(ViewKind::Shell, {.on_load = [&](bool started, std::string) { bar_loads += !started; }});
  b->load_html("<p>bar</p>", "http://vesk.localhost/");
  ASSERT_TRUE(spin_until([&] { return bar_loads == 1; }));
  std::map<int, std::string> shell;
  for (const auto& [pid, jit] : web_processes_jit()) {
    if (!before.count(pid)) shell[pid] = jit;
  }
  ASSERT_EQ(shell.size(), 1u) << "the bar in a process of its own";
  EXPECT_EQ(shell.begin()->second, "false");
  // Child processes inherit this variable when they are started, so a "false" left behind would
  // also turn the JIT off in web processes started later.
  EXPECT_STREQ(g_getenv("JSC_useJIT"), "true") << "set back after the bar's load";

  ASSERT_TRUE(load_page(server.base() + "/page"));
  // Looks at all processes again after another page load: apart from the shell's, old and new ones
  // must have the JIT.
  for (const auto& [pid, jit] : web_processes_jit()) EXPECT_TRUE(shell.count(pid) || jit == "true") << pid << " " << jit;
}

// Someone who started vesk with the JIT turned off keeps it off in web
// pages too. (The setting is read once per process; the suite runs each
// test in a process of its own.)
struct JitTurnedOffByThePerson {
  JitTurnedOffByThePerson() { g_setenv("JSC_useJIT", "false", TRUE); }
};
// Bases are constructed in the order listed, so the variable is set before the engine fixture is
// built. Swapping them could let the engine read the setting too early.
class EngineWithoutJit : JitTurnedOffByThePerson, public testing::EngineTest {};

TEST_F(EngineWithoutJit, PagesKeepThePersonsOwnJitSetting) {
  LoopbackServer server({{"/page", {.body = "<p>page</p>"}}});
  ASSERT_TRUE(load_page(server.base() + "/page"));
  auto seen = web_processes_jit();
  ASSERT_FALSE(seen.empty());
  for (const auto& [pid, jit] : seen) EXPECT_EQ(jit, "false") << pid;
}

bool theme_is_dark() {
  // g_object_get writes a gboolean, which is an int, through this pointer; a C++ bool would be too
  // small for it.
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

// The fixture's window has a dark look. What waits for the window's first
// showing (the theme's variant, the window's icons) is there once it shows,
// and a later look still changes the variant.
TEST_F(Engine, TheWindowShowsInTheLooksThemeWithItsIcon) {
  ASSERT_TRUE(spin_until([] {
    for (GList* l = gtk_window_list_toplevels(); l; l = g_list_delete_link(l, l))
      if (gtk_widget_get_mapped(GTK_WIDGET(l->data))) return true;
    return false;
  }));
  EXPECT_TRUE(theme_is_dark());
  for (const char* name : {"vesk-dark", "vesk-light"}) {
    // The lookup returns a paintable even for an unknown name, falling back to a "missing" image.
    // That is why the file name behind it is checked and not just the pointer.
    gtk::GObjectPtr<GtkIconPaintable> icon(gtk_icon_theme_lookup_icon(
        gtk_icon_theme_get_for_display(gdk_display_get_default()), name, nullptr, 32, 1, GTK_TEXT_DIR_NONE,
        GtkIconLookupFlags{}));
    gtk::GObjectPtr<GFile> file(gtk_icon_paintable_get_file(icon.get()));
    ASSERT_TRUE(file) << name;
    g_autofree char* path = g_file_get_path(file.get());
    ASSERT_TRUE(path) << name;
    EXPECT_EQ(fs::path(path).filename(), std::string(name) + ".png");
  }

  // The window starts dark, so the light look comes first: each of the two calls then has to
  // change the setting for its check to pass.
  window->apply_look(false, {255, 255, 255}, {0, 0, 0});
  EXPECT_FALSE(theme_is_dark());
  window->apply_look(true, {0, 0, 0}, {255, 255, 255});
  EXPECT_TRUE(theme_is_dark());
}

TEST(SchemeUrls, TranslateOnlyTheProgramsOwnOrigin) {
  struct Case { const char* core; const char* engine; };
  const Case cases[] = {
      {"http://vesk.localhost/start", "vesk-app://vesk.localhost/start"},
      {"http://vesk.localhost", "vesk-app://vesk.localhost"},
      {"http://vesk.localhost?x", "vesk-app://vesk.localhost?x"},
  };
  // Each pair is checked in both directions, so an address survives the trip to the engine and
  // back. The pairs cover the host followed by a path, by nothing and by a query.
  for (const auto& c : cases) {
    EXPECT_EQ(gtk::to_engine_url(c.core), c.engine);
    EXPECT_EQ(gtk::to_core_url(c.engine), c.core);
  }
  // These come back unchanged from both functions: a longer host that merely begins with the
  // program's own, the same host under https, and another scheme. A plain prefix comparison would
  // wrongly translate the first.
  for (const char* same : {"http://vesk.localhost.evil.org/", "https://vesk.localhost/", "vesk://coffre"}) {
    EXPECT_EQ(gtk::to_engine_url(same), same);
    EXPECT_EQ(gtk::to_core_url(same), same);
  }
}

}  // namespace
}  // namespace vesk

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vesk::engine_test::install_desktop_apps();  // before GTK and GIO read the desktop's folders
  gtk_init();
  // The result is kept so that the desktop files can be removed before the process exits with it.
  int status = RUN_ALL_TESTS();
  vesk::engine_test::remove_desktop_apps();
  return status;
}
