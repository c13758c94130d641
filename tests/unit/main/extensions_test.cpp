// The extensions page's commands on the fake engine: what runs, what the
// settings and the folders keep, and ids from pages that name nothing.
#include <fstream>

#include "browser_fixture.h"
#include "common/loopback_server.h"
#include "main/state/snapshots.h"
#include "extensions/extension_storage.h"
#include "main/extensions/ext_runtime.h"
#include "settings/settings_file.h"

namespace vesk::testing {
namespace {

namespace fs = std::filesystem;

// Both ids are 32 letters long, and both the ids and the names Alpha and Beta sort in this order.
// The tests count on Alpha at index 0 and Beta at index 1 of the installed list.
constexpr const char* kA = "aaaabbbbccccddddeeeeffffgggghhhh";
constexpr const char* kB = "bbbbccccddddeeeeffffgggghhhhiiii";

// The parent folders are made first because an ofstream does not create them. The stream is a
// temporary, closed at the end of its statement, so the whole file is on disk before the next line
// of a test reads it. An existing file is replaced.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class Extensions : public BrowserTest {
 protected:
  fs::path ext_dir() const { return root / "extensions"; }
  void install(const std::string& id, const std::string& manifest) { put(ext_dir() / id / "manifest.json", manifest); }
  fake::FakeExtensionHost& host() { return platform.web->extension_host; }
  // Each call builds a new snapshot, and building it can itself read the folder again, so tests
  // call this after the command whose effect they check.
  Json panel_ext() { return panel_snapshot(*state)["ext"]; }
  // The round trip through text gives the test a plain Json of its own, whatever form the snapshot
  // holds the buttons in.
  Json pinned() { return Json::parse(bar_snapshot(*state)["pinned"].dump()); }
  // Walks the bar's scripts from the newest back, as other scripts may have run after the toast.
  // It returns the whole script call, so tests search inside it; with no toast it returns an empty
  // string, in which no message is found.
  std::string last_toast() {
    for (auto it = bar()->scripts.rbegin(); it != bar()->scripts.rend(); ++it)
      if (it->starts_with("window.veskToast")) return *it;
    return "";
  }
  // The folders and the settings file are written before start(), since the tests check what the
  // start made of them. Alpha is enabled and has a popup; Beta is disabled and has neither popup
  // nor options page.
  void standard_start() {
    install(kA, R"({"name":"Alpha","version":"1.0","action":{"default_popup":"/pop.html","default_icon":{"16":"i16.png","48":"i48.png"}},
                   "permissions":["storage"],"content_scripts":[{"matches":["<all_urls>"],"js":["c.js"]}]})");
    // The manifest also names i16.png, which is not written: the icon test expects the 48 px file.
    put(ext_dir() / kA / "i48.png", "PNG48");
    install(kB, R"({"name":"Beta","version":"2.0","icons":{"32":"../outside.png"}})");
    // From Beta's folder, "../outside.png" leads to exactly this file. As it exists, an empty icon
    // for Beta shows a refusal because of the place, not a failed read.
    put(ext_dir() / "outside.png", "SECRET");
    put(root / "reglages.json", std::string(R"({"disabled_exts":[")") + kB + R"("]})");
    start();
  }
};

TEST_F(Extensions, InstalledExtensionsRunAtStartAsTheSettingsSay) {
  standard_start();
  // The disabled extension is handed to the host as well; the flag kept under its id in loaded
  // says whether it runs.
  ASSERT_EQ(host().adds.size(), 2u);
  EXPECT_EQ(host().loaded.at(kA), true);
  EXPECT_EQ(host().loaded.at(kB), false);
  EXPECT_EQ(host().adds[0].storage_file.parent_path().filename(), "donnees-extensions");
  Json list = panel_ext()["installed"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["name"], "Alpha");
  EXPECT_EQ(list[0]["live"], true);
  EXPECT_EQ(list[0]["popup"], true);
  EXPECT_EQ(list[1]["enabled"], false);
}

// A folder deleted by hand while vesk runs: at the next reading of the
// list the extension stops running, and nothing else changes.
TEST_F(Extensions, OneWhoseFolderWentStopsRunningWhenTheListIsReadAgain) {
  standard_start();
  fs::remove_all(ext_dir() / kA);
  // Drops the list as last read. Without this the next snapshot would still come from that list
  // and the missing folder would go unnoticed.
  forget_installed(*state);
  // Taking the snapshot is what reads the folder again and has the host drop Alpha, so the checks
  // on removes and is_live must come after it.
  Json list = panel_ext()["installed"];
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "Beta");
  EXPECT_EQ(host().removes, std::vector<std::string>{kA});
  EXPECT_FALSE(is_live(*state, kA));
  EXPECT_TRUE(pinned().empty());
}

TEST_F(Extensions, IdsThatNameNoInstalledExtensionChangeNothing) {
  standard_start();
  // A copy taken before the commands, to compare the settings with afterwards.
  Settings before = state->settings;
  // In turn: a path that climbs out of the folder, capitals, 33 letters, a well-formed id that is
  // not installed, an empty id, and 32 letters ending in q, which is outside the a to p that such
  // ids use.
  const std::string bad[] = {"../../reglages", "AAAABBBBCCCCDDDDEEEEFFFFGGGGHHHH", std::string(kA) + "a",
                             "ccccddddeeeeffffgggghhhhiiiijjjj", "", "aaaabbbbccccddddeeeeffffgggghhhq"};
  for (const std::string& id : bad) {
    // One argument carries the fields the various commands read, so that a command does nothing
    // because of its id and not because a field is missing. Six ids times ten commands make 60
    // messages.
    Json arg = {{"id", id}, {"site", "example.com"}, {"all", false}};
    for (const char* cmd : {"ext.toggle", "ext.pin", "ext.details", "ext.sites", "ext.siteadd", "ext.sitedel",
                            "ext.folder", "ext.popup", "ext.options", "ext.del"}) {
      Json m = arg;
      m["cmd"] = cmd;
      shell(m.dump());
    }
  }
  EXPECT_EQ(state->settings.disabled_exts, before.disabled_exts);
  EXPECT_EQ(state->settings.pinned_exts, before.pinned_exts);
  EXPECT_TRUE(state->settings.ext_sites.empty());
  EXPECT_FALSE(state->extensions.open);
  EXPECT_FALSE(state->popup);
  EXPECT_TRUE(platform.fake_system.opened.empty());
  EXPECT_TRUE(host().removes.empty());
  EXPECT_TRUE(fs::exists(root / "reglages.json"));
}

TEST_F(Extensions, ToggleSwitchesTheRunningExtensionAndIsKept) {
  standard_start();
  shell(std::string(R"({"cmd":"ext.toggle","id":")") + kA + "\"}");
  EXPECT_TRUE(state->settings.disabled_exts.contains(kA));
  // Stops the test here when the host was told nothing, since back() on an empty vector is
  // undefined.
  ASSERT_FALSE(host().enables.empty());
  EXPECT_EQ(host().enables.back(), std::make_pair(std::string(kA), false));
  EXPECT_NE(last_toast().find("Extension désactivée"), std::string::npos);
  // Reads the settings again from disk, which shows that the switch was saved and not just changed
  // in memory.
  EXPECT_TRUE(load_settings(root / "reglages.json", root).disabled_exts.contains(kA));
  // Beta starts disabled by the settings file, so the same command goes the other way: the host
  // gets true and the id leaves disabled_exts.
  shell(std::string(R"({"cmd":"ext.toggle","id":")") + kB + "\"}");
  EXPECT_EQ(host().enables.back(), std::make_pair(std::string(kB), true));
  EXPECT_FALSE(state->settings.disabled_exts.contains(kB));
}

// The details carry the blocking rules the engine's host could not take,
// and nothing of the kind when there are none.
TEST_F(Extensions, DetailsCarryTheBlockingRulesLeftOut) {
  standard_start();
  host().notes[kA] = {"base #2: the engine does not read alternatives ('|') in a regexFilter"};
  shell(std::string(R"({"cmd":"ext.details","id":")") + kA + "\"}");
  EXPECT_EQ(panel_ext()["detail"]["rules"], Json::array({host().notes[kA][0]}));
  shell(std::string(R"({"cmd":"ext.details","id":")") + kB + "\"}");
  // Checked before the missing key: contains() is also false on a null value, so without this line
  // a details panel that never opened would pass.
  EXPECT_TRUE(panel_ext()["detail"].is_object());
  EXPECT_FALSE(panel_ext()["detail"].contains("rules"));
}

TEST_F(Extensions, PinnedButtonsCarryTheirIconOnlyFromInsideTheFolder) {
  standard_start();
  // Beta is switched on first because a disabled extension has no button, and the test needs both
  // to compare their icons.
  shell(std::string(R"({"cmd":"ext.toggle","id":")") + kB + "\"}");
  shell(std::string(R"({"cmd":"ext.pin","id":")") + kA + "\"}");
  shell(std::string(R"({"cmd":"ext.pin","id":")") + kB + "\"}");
  Json p = pinned();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0]["id"], kA);
  // The base64 text is the five bytes "PNG48" that standard_start wrote; they are passed on as
  // they are, without being a real image.
  EXPECT_EQ(p[0]["icon"], "data:image/png;base64,UE5HNDg=");  // the 48 px icon, nearest above 32
  EXPECT_EQ(p[1]["icon"], "");                                 // "../outside.png" is refused
  // A dir of 1 moves the button one place towards the end: {kA, kB} becomes {kB, kA}.
  shell(std::string(R"({"cmd":"ext.move","id":")") + kA + R"(","dir":1})");
  EXPECT_EQ(state->settings.pinned_exts, (std::vector<std::string>{kB, kA}));
  // Alpha is already last, so the same move leaves the order alone rather than wrapping round to
  // the front.
  shell(std::string(R"({"cmd":"ext.move","id":")") + kA + R"(","dir":1})");
  EXPECT_EQ(state->settings.pinned_exts, (std::vector<std::string>{kB, kA}));
  shell(std::string(R"({"cmd":"ext.toggle","id":")") + kB + "\"}");
  EXPECT_EQ(pinned().size(), 1u);  // a disabled extension has no button
}

// The bar's buttons come from the list as last read: a snapshot does not
// read every manifest again; a change of the folder through vesk does.
TEST_F(Extensions, TheInstalledListIsReadAgainOnlyWhenTheFolderChanges) {
  standard_start();
  shell(std::string(R"({"cmd":"ext.pin","id":")") + kA + "\"}");
  EXPECT_EQ(pinned()[0]["name"], "Alpha");
  // Finds Alpha by id, not by position. If it is not listed the result is an empty string, so the
  // comparison fails with a readable message.
  auto version_of_a = [&] {
    Json list = panel_ext()["installed"];
    for (const Json& x : list)
      if (x["id"] == kA) return x["version"].get<std::string>();
    return std::string();
  };
  // Written straight to disk, with no command to vesk, so the bar and the panel must both go on
  // showing Alpha 1.0.
  install(kA, R"({"name":"Renamed","version":"1.1","action":{"default_popup":"pop.html"}})");
  EXPECT_EQ(pinned()[0]["name"], "Alpha");
  EXPECT_EQ(version_of_a(), "1.0");
  // Adding a site changes the extension's folder through vesk, so the list is read again and the
  // name and version written above appear together.
  shell(std::string(R"({"cmd":"ext.siteadd","id":")") + kA + R"(","site":"example.com"})");
  EXPECT_EQ(pinned()[0]["name"], "Renamed");
  EXPECT_EQ(version_of_a(), "1.1");
}

TEST_F(Extensions, RemovingTakesItsStagedUpdateStorageAndSettingsWithIt) {
  standard_start();
  // A staged update sits beside the extension's folder under the id plus ".upd", so deleting the
  // folder alone would leave it behind.
  put(ext_dir() / (std::string(kA) + ".upd") / "manifest.json", "{}");
  put(extension_storage_file(*state, kA), "{}");
  // The side files are named from the storage file's path, one for each kind, and each must go
  // with it.
  for (const char* side : {"sync", "alarms", "install"}) put(extension_side_file(extension_storage_file(*state, kA), side), "{}");
  // The pin and the site below give the settings something to lose; otherwise the later checks on
  // pinned_exts and ext_sites would hold even if the removal left settings alone.
  shell(std::string(R"({"cmd":"ext.pin","id":")") + kA + "\"}");
  shell(std::string(R"({"cmd":"ext.siteadd","id":")") + kA + R"(","site":"https://www.example.com/x"})");
  shell(std::string(R"({"cmd":"ext.del","id":")") + kA + "\"}");
  EXPECT_FALSE(fs::exists(ext_dir() / kA));
  EXPECT_FALSE(fs::exists(ext_dir() / (std::string(kA) + ".upd")));
  EXPECT_FALSE(fs::exists(extension_storage_file(*state, kA)));
  for (const char* side : {"sync", "alarms", "install"})
    EXPECT_FALSE(fs::exists(extension_side_file(extension_storage_file(*state, kA), side))) << side;
  EXPECT_EQ(host().removes, (std::vector<std::string>{kA}));
  EXPECT_TRUE(state->settings.pinned_exts.empty());
  EXPECT_FALSE(state->settings.ext_sites.contains(kA));
  EXPECT_EQ(panel_ext()["msg"], "Extension supprimée.");
  EXPECT_EQ(panel_ext()["installed"].size(), 1u);
}

TEST_F(Extensions, SiteAccessRewritesTheManifestAndReloadsTheExtension) {
  standard_start();
  // Counted beforehand because the start already added both extensions; a site change must add
  // exactly one more, which is the reload.
  std::size_t adds = host().adds.size();
  shell(std::string(R"({"cmd":"ext.siteadd","id":")") + kA + R"(","site":"mail.example.com"})");
  // The site is cut down to its main domain: "mail.example.com" is kept, and handed to the host,
  // as "example.com".
  EXPECT_EQ(state->settings.ext_sites.at(kA), (std::vector<std::string>{"example.com"}));
  ASSERT_EQ(host().adds.size(), adds + 1);
  EXPECT_EQ(host().adds.back().sites, (std::vector<std::string>{"example.com"}));
  // The manifest as it was is set aside while access is narrowed; giving back all sites further
  // down makes this copy disappear.
  EXPECT_TRUE(fs::exists(ext_dir() / kA / "manifest.orig.json"));
  shell(std::string(R"({"cmd":"ext.siteadd","id":")") + kA + R"(","site":"pas un site"})");
  EXPECT_NE(last_toast().find("Site pas valide"), std::string::npos);
  shell(std::string(R"({"cmd":"ext.sites","id":")") + kA + R"(","all":true})");
  EXPECT_FALSE(state->settings.ext_sites.contains(kA));
  // No limit is an absent value, not an empty list, so the host can tell "all sites" from "no
  // site".
  EXPECT_FALSE(host().adds.back().sites.has_value());
  EXPECT_FALSE(fs::exists(ext_dir() / kA / "manifest.orig.json"));
}

TEST_F(Extensions, AnUnpackedFolderRunsOnlyWhenTheEngineTookIt) {
  // Starts with no extension installed, so installed[0] below can be none other than the unpacked
  // one.
  start();
  fs::path src = root / "src-ext";
  put(src / "manifest.json", R"({"name":"Local","version":"0.1"})");
  shell(R"({"cmd":"ext.unpacked"})");
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  EXPECT_EQ(platform.fake_system.dialogs[0].kind, DialogKind::Folder);
  platform.fake_system.answer_dialog(src);
  // The chosen folder is dealt with through the loop, so a Wake is delivered after each answer and
  // before the panel is read.
  platform.fake_loop.deliver(LoopEvent::Wake);
  Json e = panel_ext();
  EXPECT_EQ(e["msg"], "Extension ajoutée et active. Recharge les pages déjà ouvertes.");
  ASSERT_EQ(e["local"].size(), 1u);
  EXPECT_EQ(e["installed"][0]["live"], true);

  // From here the fake host turns the add down with this text. The panel shows it after "Échec :
  // ", and the extension stays in the list but is not live.
  host().refuse = "manifest illisible";
  shell(R"({"cmd":"ext.unpacked"})");
  platform.fake_system.answer_dialog(src);
  platform.fake_loop.deliver(LoopEvent::Wake);
  e = panel_ext();
  EXPECT_EQ(e["msg"], "Échec : manifest illisible");
  EXPECT_EQ(e["installed"][0]["live"], false);

  shell(R"({"cmd":"ext.unpacked"})");
  platform.fake_system.answer_dialog(root);  // no manifest.json there
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(panel_ext()["msg"], "Échec : Ce dossier n'a pas de manifest.json.");
}

TEST_F(Extensions, PopupOpensUnderTheBarAndASecondClickClosesIt) {
  standard_start();
  // Set before the popup opens, because the id is written into the popup's init script, checked
  // below as "id":7.
  host().page_tab_id = 7;  // what the engine knows the active tab by
  shell(std::string(R"({"cmd":"ext.pin","id":")") + kA + "\"}");
  std::string open = std::string(R"({"cmd":"ext.popup","id":")") + kA + R"(","x":900})";
  shell(open);
  ASSERT_TRUE(state->popup);
  auto* v = fake(state->popup->view);
  EXPECT_EQ(v->options.kind, ViewKind::Popup);
  EXPECT_EQ(v->options.extension, kA);
  // The manifest says "/pop.html" with a leading slash, and the address must still have a single
  // slash after the id.
  EXPECT_EQ(v->loads.back(), std::string("chrome-extension://") + kA + "/pop.html");
  EXPECT_TRUE(v->options.init_script.starts_with(
      R"(window.__veskTab={"url":"chrome://newtab/","title":"Nouvel onglet","id":7};)"))
      << v->options.init_script.substr(0, 120);
  EXPECT_EQ(pinned()[0]["open"], true);
  shell(open);
  EXPECT_FALSE(state->popup);
  EXPECT_EQ(pinned()[0]["open"], false);
  shell(open);  // right after it closed: the click that closed it
  EXPECT_FALSE(state->popup);
  // Moves the fake clock on without waiting. The click just after closing was ignored; 500 ms
  // later the same click opens the popup again.
  platform.fake_loop.advance(Millis(500));
  shell(open);
  ASSERT_TRUE(state->popup);
  // Its "options" message opens the options page (here its popup page) in a tab.
  post(PopupMessage{state->popup->id, R"({"t":"options"})"});
  EXPECT_FALSE(state->popup);
  auto* tab = fake(state->tabs.list.back().view);
  EXPECT_EQ(tab->loads.back(), std::string("chrome-extension://") + kA + "/pop.html");
  EXPECT_EQ(tab->options.extension, kA) << "the page has its extension's API in the tab too";
  // An extension without popup nor options says so.
  shell(std::string(R"({"cmd":"ext.toggle","id":")") + kB + "\"}");
  shell(std::string(R"({"cmd":"ext.popup","id":")") + kB + "\"}");
  EXPECT_NE(last_toast().find("Cette extension n'a pas de menu"), std::string::npos);
}

// runtime.openOptionsPage of a running extension: its options page in a tab
// with its API; an id the host passes that names nothing opens nothing.
TEST_F(Extensions, AnExtensionAsksForItsOptionsPage) {
  install(kA, R"({"name":"Alpha","version":"1.0","options_ui":{"page":"opts.html"}})");
  start();
  // Checked before the calls below, since calling an empty std::function throws.
  ASSERT_TRUE(host().open_options) << "the core answers the host's openOptionsPage";
  std::size_t tabs = state->tabs.list.size();
  host().open_options("zzzz");
  EXPECT_EQ(state->tabs.list.size(), tabs);
  host().open_options(kA);
  ASSERT_EQ(state->tabs.list.size(), tabs + 1);
  auto* tab = fake(state->tabs.list.back().view);
  EXPECT_EQ(tab->loads.back(), std::string("chrome-extension://") + kA + "/opts.html");
  EXPECT_EQ(tab->options.extension, kA);
}

TEST_F(Extensions, AnAddWithoutIdSaysWhatToPaste) {
  start();
  shell(R"({"cmd":"ext.add","input":"pas un lien"})");
  EXPECT_EQ(panel_ext()["msg"], "Colle un lien du Chrome Web Store (ou l'ID de 32 lettres).");
  // The input is turned down before any download begins, so the page is not left busy.
  EXPECT_FALSE(state->extensions.busy);
}

TEST_F(Extensions, TheDefaultExtensionsAreAskedForUntilTheStoreAnswers) {
  const std::string defaults[] = {"ddkjiahejlhfcafbddmgiahcphecmpfh", "mdjildafknihdffpkfmmpnpoiajfjnjd"};
  default_extensions = true;
  std::string origin = "http://127.0.0.1:1";  // nothing answers there: no network
  // The lambda holds origin by reference and runs at each start, so assigning origin later is
  // enough to send the next start to another server.
  before_loop = [&](AppState& s) { s.extensions.endpoints.update_origin = origin; };
  // Polls up to 400 times at 25 ms, ten seconds at most, delivering a Wake each round so that the
  // loop takes in what the workers finished. It reads state afresh each time, so it also serves
  // after a restart.
  auto run_batch = [&] {
    for (int i = 0; i < 400 && (state->extensions.busy || state->extensions.defaults_due); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      platform.fake_loop.deliver(LoopEvent::Wake);
    }
    // An ASSERT inside a lambda leaves the lambda and not the test; the failure is recorded, but
    // the lines after run_batch() still run.
    ASSERT_FALSE(state->extensions.busy);
  };
  start();
  run_batch();
  // With no answer the first run stays undone, which is what makes the next start ask again.
  EXPECT_FALSE(state->settings.first_run_done);
  EXPECT_EQ(last_toast(), "") << "nothing to tell: they are asked for again at the next start";
  EXPECT_TRUE(panel_ext()["msg"].get<std::string>().starts_with("Échec : téléchargement impossible"));
  // The workers are brought to an end before the state is dropped, so that none is still running
  // when the next start builds a new one.
  state->workers.finish(std::chrono::seconds(20));
  state.reset();

  // A later start with the store there: both are asked for, once. The
  // store not having them is its answer: they are not asked for again.
  test::LoopbackServer store([](const test::SeenRequest&) { return test::Reply::text("", 404); });
  origin = store.origin();
  start();
  run_batch();
  // Counts over all requests since the server began, so a value of 1 means one request in total,
  // with neither a retry nor a repeat at a later start.
  auto asked = [&](const std::string& id) {
    int n = 0;
    for (const auto& r : store.requests()) n += r.target.find(id) != std::string::npos;
    return n;
  };
  EXPECT_EQ(asked(defaults[0]), 1);
  EXPECT_EQ(asked(defaults[1]), 1);
  EXPECT_TRUE(state->settings.first_run_done);
  // Read from disk because the third start below learns from the saved file that there is nothing
  // left to ask for.
  EXPECT_TRUE(load_settings(root / "reglages.json", root).first_run_done);
  state->workers.finish(std::chrono::seconds(20));
  state.reset();

  start();
  run_batch();
  EXPECT_EQ(asked(defaults[0]), 1);
}


// The host reads the tab list through the core: page tabs in the bar's
// order, never private ones nor the browser's own pages; it opens only
// addresses of the web; the looks it reports reach the pinned button, and
// a button without popup tells its extension it was clicked.
TEST_F(Extensions, TheTabListAndTheButtonsLookPassBetweenTheCoreAndTheHost) {
  standard_start();
  host().page_tab_id = 7;
  ASSERT_TRUE(host().tabs);
  ExtensionTabs& tabs = *host().tabs;
  // The start already has page tabs, so the later checks are relative to this count, and the new
  // tab's zero-based index equals it.
  std::size_t before = tabs.places().size();
  auto opened = tabs.open("https://example.com/", true);
  ASSERT_TRUE(opened) << opened.error();
  // open() answers with the id the engine knows the page by, the 7 set above, not one of the
  // core's own.
  EXPECT_EQ(*opened, 7u);
  EXPECT_EQ(state->tabs.list.back().url, "https://example.com/");
  auto places = tabs.places();
  ASSERT_EQ(places.size(), before + 1);
  EXPECT_TRUE(places.back().active);
  EXPECT_EQ(places.back().index, static_cast<int>(before));
  shell(R"({"cmd":"key","a":"ghosttab"})");
  ASSERT_TRUE(state->tabs.list.back().ghost);
  EXPECT_EQ(tabs.places().size(), before + 1) << "a private tab is never shown to extensions";
  for (const char* own : {"http://vesk.localhost/start", "http://vesk.localhost/settings"}) {
    EXPECT_FALSE(tabs.open(own, true)) << own;
    EXPECT_FALSE(tabs.go(7, own)) << own;
  }
  int changes = host().tab_changes;
  shell(std::string(R"({"cmd":"ext.pin","id":")") + kA + "\"}");
  EXPECT_GT(host().tab_changes, changes) << "the host hears of changes when the bar is drawn again";

  tabs.action_changed(kA, ActionLook{.title = "3 blocked", .badge = "3", .badge_color = "#ff0000ff"});
  Json pin = pinned()[0];
  EXPECT_EQ(pin["badge"], "3");
  EXPECT_EQ(pin["badgeColor"], "#ff0000ff");
  EXPECT_EQ(pin["title"], "3 blocked");
  // A page action hidden in the active tab has no button there.
  tabs.action_changed(kA, ActionLook{.title = "3 blocked", .hidden = true});
  EXPECT_TRUE(pinned().empty());
  // Each look replaces the one before as a whole: leaving hidden out brings the button back, and
  // leaving the badge out clears it.
  tabs.action_changed(kA, ActionLook{.title = "3 blocked"});
  ASSERT_EQ(pinned().size(), 1u);
  EXPECT_TRUE(host().clicks.empty());
  // The extension took its popup away: a click goes to it instead.
  tabs.action_changed(kA, ActionLook{.popup = ""});
  shell(std::string(R"({"cmd":"ext.popup","id":")") + kA + "\"}");
  EXPECT_FALSE(state->popup);
  EXPECT_EQ(host().clicks, std::vector<std::string>{kA});
  EXPECT_FALSE(pinned()[0].contains("badge")) << "a look without badge shows none";
  // Its popup back, opened from the button: the person's gesture, for activeTab.
  EXPECT_TRUE(host().grants.empty());
  // A look that sets no popup falls back to the manifest's, unlike the empty string above, which
  // takes the popup away.
  tabs.action_changed(kA, ActionLook{});
  shell(std::string(R"({"cmd":"ext.popup","id":")") + kA + "\"}");
  EXPECT_TRUE(state->popup);
  // The grant comes from opening the popup by its button; the click passed on to the extension
  // earlier had left grants empty.
  EXPECT_EQ(host().grants, std::vector<std::string>{kA});
}

// A key press the browser leaves alone goes to the extension whose command
// holds it; its "_execute_action" opens its popup.
TEST_F(Extensions, AShortcutGoesToTheExtensionWhoseCommandHoldsIt) {
  // The two commands give suggested_key in its two forms, a plain string and an object with a
  // "default".
  install(kA, R"({"name":"Alpha","version":"1","action":{"default_popup":"pop.html"},"commands":{
                 "_execute_action":{"suggested_key":"Alt+Shift+P"},"go":{"suggested_key":{"default":"Ctrl+Shift+Y"}}}})");
  start();
  // A wrong letter, a missing Shift, no keys at all and one key too many: a command is reached by
  // its exact combination, not by part of it.
  for (const char* unbound : {"ext:Ctrl+Shift+Q", "ext:Ctrl+Y", "ext:", "ext:Ctrl+Shift+Y+Z"})
    shell(std::string(R"({"cmd":"key","a":")") + unbound + "\"}");
  EXPECT_TRUE(host().commands.empty());
  EXPECT_FALSE(state->popup);
  shell(R"({"cmd":"key","a":"ext:Ctrl+Shift+Y"})");
  EXPECT_EQ(host().commands, (std::vector<std::pair<std::string, std::string>>{{kA, "go"}}));
  shell(R"({"cmd":"key","a":"ext:Alt+Shift+P"})");
  ASSERT_TRUE(state->popup);
  EXPECT_EQ(state->popup->extension, kA);
  shell(std::string(R"({"cmd":"ext.toggle","id":")") + kA + "\"}");  // switched off: its keys are no one's
  shell(R"({"cmd":"key","a":"ext:Ctrl+Shift+Y"})");
  // Still the single "go" from before: the switched-off extension got nothing, and
  // "_execute_action" opened the popup without being sent as a command.
  EXPECT_EQ(host().commands.size(), 1u);
}

}  // namespace
}  // namespace vesk::testing
