// Favourites and start-page tiles, driven through the bar's commands, the
// key action and the start page's messages, with the icon network faked.
#include <chrono>
#include <fstream>
#include <thread>

#include "browser_fixture.h"
#include "favs/favs_file.h"
#include "main/favs/favs_feature.h"
#include "main/tabs/tabs.h"
#include "util/files.h"

namespace vesk {
namespace {

using testing::BrowserTest;

// The length 8 takes exactly the PNG signature, and the rest is filled with "p" up to 120 bytes.
// It is no decodable image, so the icon code can accept it by its signature and size at most.
std::string png_bytes() {
  std::string b("\x89PNG\r\n\x1a\n", 8);
  b.resize(120, 'p');
  return b;
}

class Favourites : public BrowserTest {
 protected:
  // Starts with a fake network: every icon is a PNG, except for hosts
  // containing "noicon"; each address asked for is noted.
  void start_with(std::optional<std::string> url, std::string favs_file = "") {
    // The file must be on disk before `start()` reads it. An empty `favs_file` writes nothing and
    // leaves an existing list alone, which the restart test relies on.
    if (!favs_file.empty()) std::ofstream(root / "favoris.json") << favs_file;
    start(url);
    // Each start gets a new list. The fetch function holds its own shared pointers to the list and
    // the mutex, so a worker that outlives a restart still writes to valid memory and not into the
    // new run's list.
    asked = std::make_shared<std::vector<std::string>>();
    auto seen = asked;
    auto mu = lock;
    // This runs on worker threads, so the list is guarded by the mutex. The lock is released
    // before the answer is built.
    state->favourites.fetch = [seen, mu](const std::string& u) -> std::optional<IconBytes> {
      { std::lock_guard g(*mu); seen->push_back(u); }
      if (u.find("noicon") != std::string::npos) return std::nullopt;
      return IconBytes{png_bytes(), "png"};
    };
  }
  // Lets the icon workers finish and their results arrive.
  void settle() {
    // The workers are real threads that the fake clock does not drive, so this polls for at most
    // 500 times 5 ms, about 2.5 seconds. The Wake afterwards brings their results to the main
    // loop; without it the favourites would not yet show them.
    for (int i = 0; i < 500 && state->workers.running() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  // Sends the message as if from a start page, which must be open in some tab; if several are, the
  // last one is used. The ASSERT leaves this helper only, so the calling test continues after a
  // failure here.
  void start_page(const std::string& body) {
    Tab* t = nullptr;
    for (auto& tab : state->tabs.list)
      if (tab.url.starts_with("http://vesk.localhost/start")) t = &tab;
    ASSERT_NE(t, nullptr);
    post(PageMessage{t->id, body});
  }
  const Favs& favs() { return state->favourites.favs; }
  std::string file() { return read_file(root / "favoris.json").value_or(""); }
  std::string last_toast() {
    for (auto it = bar()->scripts.rbegin(); it != bar()->scripts.rend(); ++it)
      if (it->starts_with("window.veskToast")) return *it;
    return "";
  }
  std::shared_ptr<std::vector<std::string>> asked;
  std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
};

TEST_F(Favourites, StarringFollowsTheAddressKeyAndSavesTheList) {
  start_with("https://example.com/#top",
             R"({"next": 5, "list": [{"id": 4, "name": "Ex", "url": "https://EXAMPLE.com/", "star": true, "home": false, "icon": "", "tried": true}]})");
  shell(R"({"cmd":"ready"})");  // the bar's document has loaded
  EXPECT_EQ(last_state(bar())["fav"], (Json{{"can", true}, {"on", true}}));
  shell(R"({"cmd":"key","a":"fav"})");  // Ctrl+D
  EXPECT_NE(last_toast().find("Retir"), std::string::npos);
  EXPECT_TRUE(favs().list.empty()) << "neither starred nor a tile: dropped";
  EXPECT_EQ(read_favs_file(root / "favoris.json").favs.list.size(), 0u);

  post(TitleChanged{state->tabs.active_tab, "Exemple"});
  shell(R"({"cmd":"fav.toggle"})");
  ASSERT_EQ(favs().list.size(), 1u);
  // The file said `next` is 5, and removing entry 4 does not bring that number back. Icon files
  // are named after ids, so a reused id could pick up another entry's icon.
  EXPECT_EQ(favs().list[0].id, 5u) << "ids are never reused";
  EXPECT_EQ(favs().list[0].name, "Exemple");
  EXPECT_NE(last_toast().find("Ajout"), std::string::npos);
  settle();
  EXPECT_EQ(favs().list[0].icon, "5.png");
  EXPECT_EQ(read_file(root / "icones" / "5.png"), png_bytes());
  EXPECT_EQ(last_state(bar())["fav"]["on"], true);
  EXPECT_EQ(file(), favs_text(favs()));
}

TEST_F(Favourites, NothingToStarInGhostTabsOrTheBrowsersOwnPages) {
  start_with(std::nullopt);
  shell(R"({"cmd":"fav.toggle"})");  // the start page
  shell(R"({"cmd":"key","a":"ghosttab"})");
  // Gives the ghost tab an ordinary web address. The refusal that follows is then due to the tab
  // being a ghost and not to its showing one of the browser's own pages.
  post(PageLoad{state->tabs.active_tab, false, "https://secret.example/"});
  shell(R"({"cmd":"fav.toggle"})");
  for (const Fav& f : favs().list) EXPECT_FALSE(f.star);
  EXPECT_EQ(last_state(bar())["fav"]["can"], false);
}

TEST_F(Favourites, StarAndTileAreIndependent) {
  start_with("https://a.example/");
  shell(R"({"cmd":"fav.toggle"})");
  std::uint32_t id = favs().list.back().id;
  std::string ids = std::to_string(id);
  shell(R"({"cmd":"fav.home","id":)" + ids + R"(,"on":true})");
  // Removes the star alone. The entry survives because it is still a tile, and it is dropped from
  // the list when the tile goes too.
  shell(R"({"cmd":"fav.del","id":)" + ids + "}");
  ASSERT_EQ(favs().list.back().id, id) << "still a tile";
  settle();
  ASSERT_TRUE(std::filesystem::exists(root / "icones" / (ids + ".png")));
  TabId page = state->tabs.active_tab;
  // Tiles are removed by a message from the start page, so a tab showing it has to exist before
  // `start_page` is called.
  shell(R"({"cmd":"key","a":"newtab"})");
  start_page(R"({"t":"home.remove","id":)" + ids + "}");
  // The three entries left are the default tiles, YouTube, Discord and GitHub.
  EXPECT_EQ(favs().list.size(), 3u) << "dropped once neither";
  EXPECT_FALSE(std::filesystem::exists(root / "icones" / (ids + ".png"))) << "its icon goes with it";

  // The panel lists the starred entries only.
  select_tab(*state, page, true);
  // The star command acts on the active tab, which is why the web page is selected again first.
  shell(R"({"cmd":"fav.toggle"})");
  shell(R"({"cmd":"panel","open":true,"page":"favs"})");
  Json panel;
  for (auto& t : state->tabs.list)
    if (t.is_panel) panel = last_state(fake(t.view));
  ASSERT_EQ(panel["favs"].size(), 1u);
  EXPECT_EQ(panel["favs"][0]["url"], "https://a.example/");
}

TEST_F(Favourites, StartPageMessages) {
  start_with(std::nullopt);
  struct Case { std::string body; std::string toast; std::vector<std::string> names; };
  // The cases run in order on one list, and each gives the complete order expected after its
  // message. The added tile has id 4, so moving it before 1 puts it ahead of YouTube. An unknown
  // target such as 999 and a null one both mean the end. An empty name is made from the host:
  // `example.com` becomes "Example".
  const Case cases[] = {
      {R"({"t":"home.add","id":0,"name":"","url":"example.com"})", "", {"YouTube", "Discord", "GitHub", "Example"}},
      {R"({"t":"home.add","id":0,"name":"","url":"pas une adresse"})", "Adresse pas valide", {"YouTube", "Discord", "GitHub", "Example"}},
      // The same address again renames the tile instead of adding one.
      {R"({"t":"home.add","id":0,"name":"  Mon ex  ","url":"https://EXAMPLE.com/"})", "", {"YouTube", "Discord", "GitHub", "Mon ex"}},
      {R"({"t":"home.move","id":4,"before":1})", "", {"Mon ex", "YouTube", "Discord", "GitHub"}},
      {R"({"t":"home.move","id":4,"before":999})", "", {"YouTube", "Discord", "GitHub", "Mon ex"}},
      {R"({"t":"home.move","id":2,"before":null})", "", {"YouTube", "GitHub", "Mon ex", "Discord"}},
      {R"({"t":"home.edit","id":4,"name":"","url":"https://noicon.example/"})", "", {"YouTube", "GitHub", "Noicon", "Discord"}},
      {R"j({"t":"home.edit","id":4,"name":"x","url":"javascript:alert(1)"})j", "Adresse pas valide", {"YouTube", "GitHub", "Noicon", "Discord"}},
      {R"({"t":"home.remove","id":1})", "", {"GitHub", "Noicon", "Discord"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    std::size_t scripts = bar()->scripts.size();
    start_page(c.body);
    settle();
    std::vector<std::string> names;
    for (const Fav& f : favs().list) names.push_back(f.name);
    EXPECT_EQ(names, c.names);
    bool toasted = bar()->scripts.size() > scripts && !c.toast.empty() &&
                   last_toast().find(c.toast) != std::string::npos;
    EXPECT_EQ(toasted, !c.toast.empty());
  }
  // The start pages hear of it.
  std::string home = json_for_script(home_json(*state));
  EXPECT_NE(view_of_tab(0)->scripts.back().find("veskHome(" + home + ")"), std::string::npos);
  // An edited address is looked for again; one without an icon keeps none.
  const Fav* edited = nullptr;
  for (const Fav& f : favs().list) if (f.id == 4) edited = &f;
  ASSERT_NE(edited, nullptr);
  EXPECT_TRUE(edited->tried);
  EXPECT_EQ(edited->icon, "4.png") << "the old icon stays when the new address has none";
}

TEST_F(Favourites, OnlyTheStartPageMayEditTiles) {
  start_with("https://evil.example/");
  // The whole list is compared as text, so any change to an entry, its order or its flags would
  // show.
  std::string before = favs_text(favs());
  post(PageMessage{state->tabs.active_tab, R"({"t":"home.add","name":"x","url":"https://x.example"})"});
  post(PageMessage{state->tabs.active_tab, R"({"t":"home.remove","id":1})"});
  shell(R"({"cmd":"home.remove","id":1})");  // the bar does not send these
  EXPECT_EQ(favs_text(favs()), before);
}

TEST_F(Favourites, TheStartPageHoldsTwentyFourTiles) {
  start_with(std::nullopt);
  // Three default tiles plus 21 new ones make 24, the limit in `kHomeMax`.
  for (int i = 0; i < 21; ++i) start_page(R"({"t":"home.add","name":"","url":"https://s)" + std::to_string(i) + R"(.example"})");
  ASSERT_EQ(home_count(favs()), kHomeMax);
  start_page(R"({"t":"home.add","name":"","url":"https://one-more.example"})");
  EXPECT_NE(last_toast().find("L'accueil est plein"), std::string::npos);
  EXPECT_EQ(favs().list.size(), kHomeMax);
  // A starred page cannot become a tile now, but a tile can always go.
  open_url(*state, "https://starred.example/", false);
  shell(R"({"cmd":"fav.toggle"})");
  std::string id = std::to_string(favs().list.back().id);
  shell(R"({"cmd":"fav.home","id":)" + id + R"(,"on":true})");
  // The entry is still there as a favourite; the full start page refuses just the tile half of it.
  EXPECT_FALSE(favs().list.back().home);
  shell(R"({"cmd":"fav.home","id":1,"on":false})");
  EXPECT_EQ(home_count(favs()), kHomeMax - 1);
}

TEST_F(Favourites, OpeningAFavourite) {
  start_with("https://a.example/",
             R"j({"next": 3, "list": [{"id": 1, "name": "B", "url": "https://b.example/", "star": true},
                                     {"id": 2, "name": "J", "url": "javascript:alert(document.cookie)", "star": true}]})j");
  shell(R"({"cmd":"fav.open","id":1})");
  EXPECT_EQ(view_of_tab(0)->loads.back(), "https://b.example/");
  shell(R"({"cmd":"fav.open","id":1,"newtab":true})");
  EXPECT_EQ(state->tabs.list.size(), 2u);
  // The address is refused when it is opened, not when the file is read, so such an entry can be
  // present in the list. Both ways of opening it must leave the tab count at 2.
  shell(R"({"cmd":"fav.open","id":2})");  // a script is no place to go
  shell(R"({"cmd":"fav.open","id":2,"newtab":true})");
  EXPECT_EQ(state->tabs.list.size(), 2u);
  for (const auto& t : state->tabs.list)
    for (const auto& l : fake(t.view)->loads) EXPECT_FALSE(l.starts_with("javascript:"));
}

TEST_F(Favourites, AThousandEntriesNeverTriedAreFetchedOnOneWorker) {
  // Every host contains "noicon", so each of the thousand lookups fails. The list also shows that
  // a file may hold more tiles than the start page accepts through its messages.
  std::string list = R"({"next": 1, "list": [)";
  for (int i = 1; i <= 1000; ++i)
    list += (i > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(i) + R"(,"name":"n","url":"https://noicon)" +
            std::to_string(i) + R"(.example/","home":true})";
  start_with(std::nullopt, list + "]}");
  // The search for missing icons waits on a timer after startup, and moving the fake clock 3100 ms
  // sets it off.
  platform.fake_loop.advance(Millis(3100));
  // At most one, not exactly one, because the worker is a real thread and may have finished
  // already.
  EXPECT_LE(state->workers.running(), 1);
  settle();
  {
    std::lock_guard g(*lock);
    EXPECT_EQ(asked->size(), 1000u);
  }
  // A thousand results that found nothing are one save, a moment later.
  platform.fake_loop.advance(Millis(1100));
  auto saved = read_favs_file(root / "favoris.json").favs.list;
  ASSERT_EQ(saved.size(), 1000u);
  EXPECT_TRUE(saved.back().tried);
}

TEST_F(Favourites, IconsAreLookedForOnceAcrossRestarts) {
  start_with(std::nullopt,
             R"({"next": 3, "list": [{"id": 1, "name": "A", "url": "https://noicon.example/", "home": true},
                                     {"id": 2, "name": "B", "url": "https://b.example/", "home": true, "tried": true}]})");
  platform.fake_loop.advance(Millis(3100));
  settle();
  {
    std::lock_guard g(*lock);
    // Entry 2 has no icon either, but its `tried` flag keeps it from being looked for again.
    ASSERT_EQ(asked->size(), 1u) << "only the entry never tried";
    EXPECT_EQ(asked->at(0), "https://noicon.example/");
  }
  platform.fake_loop.advance(Millis(1100));
  EXPECT_TRUE(read_favs_file(root / "favoris.json").favs.list[0].tried) << "a failure is remembered";

  // The first run is destroyed before the second starts on the same folder. No list is passed this
  // time, so the second run reads the `tried` flags the first one saved, and its empty `asked`
  // list shows that they were honoured.
  state.reset();
  start_with(std::nullopt);
  platform.fake_loop.advance(Millis(3100));
  settle();
  std::lock_guard g(*lock);
  EXPECT_TRUE(asked->empty());
}

}  // namespace
}  // namespace vesk
