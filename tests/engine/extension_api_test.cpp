// The extension API beyond messages on real WebKit: a port between a
// content script and the background, storage.sync kept over a restart of
// the host while storage.session is not (and the quota refusing a write
// whole), the start-up events, an alarm ringing in the background, calls
// the manifest or the world does not allow refused, the permissions API
// and openOptionsPage.
#include "engine_fixture.h"
#include "loopback_server.h"
#include "platform/gtk/gtk_ext_notifications.h"
#include "util/files.h"

namespace vesk::testing {
namespace {

constexpr const char* kRelay = "aaaabbbbccccddddeeeeffffgggghhhh";

class ExtensionsEngineApi : public EngineTest {
 protected:
  ExtensionLoad load() {
    return ExtensionLoad{.id = kRelay,
                         .dir = fs::path(VESK_TEST_DATA) / "extensions" / "relay",
                         .enabled = true,
                         .sites = std::nullopt,
                         .storage_file = root / "storage" / (std::string(kRelay) + ".json"),
                         .language = "fr"};
  }
  void add() {
    auto added = context->extensions().add(load());
    ASSERT_TRUE(added) << added.error();
  }
  // A host of its own, as at the next start of the program: the same data folder.
  void restart() {
    views.clear();
    context.reset();
    PageCachePtr c = cache;
    auto web = platform.create_web_context(root / "web", [c](const SchemeRequest& r) { return serve(*c, r); });
    ASSERT_TRUE(web);
    context = std::move(*web);
  }
  // The extension's page at one step; its title once the step is done.
  std::string run_step(const std::string& step) {
    return extension_page_title(kRelay, "page.html?" + step, step + ":");
  }
  std::string page_title(const std::string& path, const std::string& prefix) {
    std::string title;
    ViewHandlers h;
    h.on_title = [&title](std::string t) { title = std::move(t); };
    View* v = make_view(ViewKind::Content, std::move(h));
    v->load_url(server.base() + path);
    spin_until([&] { return title.starts_with(prefix); }, 20000);
    return title;
  }
  LoopbackServer server{{{"/chat", {.body = "<!doctype html><title>chat</title><body>chat</body>"}},
                         {"/refused", {.body = "<!doctype html><title>refused</title><body>r</body>"}},
                         {"/hold", {.body = "<!doctype html><title>hold</title><body>hold</body>"}},
                         {"/plain", {.body = "<!doctype html><title>plain</title><body>plain</body>"}}}};
};

TEST_F(ExtensionsEngineApi, APortCarriesMessagesBothWaysAndClosesFromTheOtherSide) {
  add();
  EXPECT_EQ(page_title("/chat", "port:"),
            R"(port:[{"n":2,"name":"chat","tab":true},{"n":11,"name":"chat","tab":true}]:closed:clean)");
}

// The tab at the other end goes to another page: the background's end
// hears onDisconnect; the extension switched off: the tab's end hears it.
TEST_F(ExtensionsEngineApi, APortClosesWhenTheTabAtTheOtherEndGoesAway) {
  add();
  std::string title;
  ViewHandlers h;
  h.on_title = [&title](std::string t) { title = std::move(t); };
  View* v = make_view(ViewKind::Content, std::move(h));
  v->load_url(server.base() + "/hold");
  ASSERT_TRUE(spin_until([&] { return title == "held:5"; }, 20000)) << title;
  EXPECT_EQ(run_step("notyet"), "notyet:undefined") << "still open while the tab shows the page";
  EXPECT_EQ(run_step("pageport"), R"(pageport:{"n":41,"name":"from-page","tab":false}{"echo":"hi","name":"into-tab"})"
                                     ":Could not establish connection. Receiving end does not exist.");
  v->load_url(server.base() + "/plain");
  EXPECT_EQ(run_step("gone"), "gone:held");

  // The other way round: the extension is switched off, the tab's end hears it.
  title.clear();
  v->load_url(server.base() + "/hold");
  ASSERT_TRUE(spin_until([&] { return title == "held:5"; }, 20000)) << title;
  context->extensions().enable(kRelay, false);
  EXPECT_TRUE(spin_until([&] { return title == "held:closed"; }, 5000)) << title;
}

TEST_F(ExtensionsEngineApi, AFloodOfMessagesNobodyAnswersIsRefusedPastTheLimit) {
  add();
  EXPECT_EQ(run_step("flood"), "flood:true:Too many messages waiting for an answer.:1");
}

TEST_F(ExtensionsEngineApi, SyncAndAlarmsOutliveARestartSessionDoesNotAndAWritePastTheQuotaKeepsNothing) {
  add();
  EXPECT_EQ(run_step("write"),
            R"(write:{"a":1}{"b":2}2:QUOTA_BYTES_PER_ITEM quota exceeded:QUOTA_BYTES_PER_ITEM quota exceeded:)"
            R"({"reason":"install"}:sync=a,sync-only=a,session=b)");
  EXPECT_TRUE(spin_until([&] { return fs::exists(root / "storage" / (std::string(kRelay) + ".sync.json")); }, 5000));
  EXPECT_EQ(run_step("plan"), "plan:planned");
  restart();
  add();
  // The same version again: onStartup, no second onInstalled; its alarm is still set.
  EXPECT_EQ(run_step("read"), R"(read:{"a":1}{}:true:{"reason":"install"})");
  EXPECT_EQ(run_step("planned"), "planned:latertrue");
}

// A new version of the same extension: its background hears an update
// with the version before, and its alarms are gone.
TEST_F(ExtensionsEngineApi, ANewVersionHearsAnUpdate) {
  add();
  EXPECT_EQ(run_step("write").substr(0, 6), "write:");
  fs::path copy = root / "relay-1.3";
  fs::copy(fs::path(VESK_TEST_DATA) / "extensions" / "relay", copy);
  std::string manifest = *read_file(copy / "manifest.json");
  manifest.replace(manifest.find("\"1.2\""), 5, "\"1.3\"");
  ASSERT_TRUE(write_file_atomic(copy / "manifest.json", manifest));
  ExtensionLoad l = load();
  l.dir = copy;
  EXPECT_EQ(run_step("plan"), "plan:planned");
  ASSERT_TRUE(context->extensions().add(l));
  EXPECT_EQ(run_step("updated"), R"(updated:{"previousVersion":"1.2","reason":"update"})");
  EXPECT_EQ(run_step("planned"), "planned:") << "an update starts without the alarms of the version before";
}

TEST_F(ExtensionsEngineApi, AnAlarmRingsInTheBackgroundAndInThePages) {
  add();
  EXPECT_EQ(run_step("alarm"), "alarm:listed=true,page=tick,background=tick,left=0");
}

TEST_F(ExtensionsEngineApi, CallsTheManifestOrTheWorldDoesNotAllowAreRefused) {
  add();
  EXPECT_EQ(run_step("refused"),
            "refused:undefined:'notifications' requires the \"notifications\" permission in the manifest.");
  EXPECT_EQ(page_title("/refused", "refused:"),
            "refused:undefined:undefined:undefined:'alarms' is not available in content scripts."
            "|Access to storage is not allowed from this context."
            "|'runtime.openOptionsPage' is not available in content scripts.");
}

TEST_F(ExtensionsEngineApi, PermissionsAreOnlyThoseHeldAndTheOptionsPageOpens) {
  std::vector<std::string> opened;
  context->extensions().set_open_options([&opened](const std::string& id) { opened.push_back(id); });
  add();
  EXPECT_EQ(run_step("extras"),
            "extras:true,false,Only permissions specified in the manifest may be requested.,bg=null");
  ASSERT_TRUE(spin_until([&] { return !opened.empty(); }, 5000));
  EXPECT_EQ(opened, std::vector<std::string>{kRelay});
}

// A Manifest V2 extension: its background page reaches itself, a page
// reaches no other view's window; a notification is shown, listed, cleared.
TEST_F(ExtensionsEngineApi, OlderFormsAndNotifications) {
  constexpr const char* kLegacy = "iiiijjjjkkkkllllmmmmnnnnoooopppp";
  ExtensionLoad l{.id = kLegacy,
                  .dir = fs::path(VESK_TEST_DATA) / "extensions" / "legacy",
                  .enabled = true,
                  .sites = std::nullopt,
                  .storage_file = root / "storage" / (std::string(kLegacy) + ".json"),
                  .language = "fr"};
  ASSERT_TRUE(context->extensions().add(l));
  std::string title;
  ViewSpec options;
  options.kind = ViewKind::Popup;
  options.extension = kLegacy;
  options.handlers.on_title = [&title](std::string t) { title = std::move(t); };
  View* v = add_view(std::move(options));
  ASSERT_TRUE(v);
  v->load_url(std::string("chrome-extension://") + kLegacy + "/popup.html");
  ASSERT_TRUE(spin_until([&] { return title.starts_with("legacy:"); }, 20000)) << title;
  EXPECT_EQ(title, std::string(R"(legacy:{"self":true,"url":"chrome-extension://)") + kLegacy +
                       R"(/x.html"}:true:n1:{"n1":true}:true:n1/false)");
  // A click on a notification comes back from the desktop as the application's action.
  GApplication* app = g_application_get_default();
  ASSERT_TRUE(app) << "the program's application was made for the notification";
  g_action_group_activate_action(G_ACTION_GROUP(app), "extension-notification",
                                 g_variant_new_string((std::string(kLegacy) + "/n7").c_str()));
  ASSERT_TRUE(spin_until([&] { return title.starts_with("clicked:"); }, 5000)) << title;
  EXPECT_EQ(title, "clicked:n7");
}

TEST(ExtensionsEngineNotificationText, MarkupIsShownAsWrittenAndCutToLength) {
  struct Case {
    const char* text;
    std::size_t max;
    bool body;
    const char* shown;
  } cases[] = {
      {"<b>a</b> & \"c\"", 100, true, "&lt;b&gt;a&lt;/b&gt; &amp; &quot;c&quot;"},
      {"<b>a</b> & c", 100, false, "<b>a</b> & c"},  // a title is plain text to the server
      {"\xc3\xa9t\xc3\xa9", 2, false, "\xc3\xa9t"},
      {"a\xff" "b", 10, true, "a\xef\xbf\xbd" "b"},
  };
  for (const Case& c : cases) EXPECT_EQ(gtk::notification_text(c.text, c.max, c.body), c.shown) << c.text;
}

}  // namespace
}  // namespace vesk::testing
