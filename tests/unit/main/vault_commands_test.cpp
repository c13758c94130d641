#include <thread>

#include "browser_fixture.h"
#include "main/app/quit.h"
#include "main/ipc/dispatch.h"
#include "main/state/snapshots.h"

namespace vesk {
namespace {

using testing::BrowserTest;

class VaultInTheBrowser : public BrowserTest {
 protected:
  void settle() { settle_vault(); }
  Json panel() {
    shell(R"({"cmd":"panel","open":true,"page":"coffre"})");
    for (const auto& t : state->tabs.list)
      if (t.is_panel) return last_state(fake(t.view))["vault"];
    return Json();
  }
};

TEST_F(VaultInTheBrowser, CreateAddCopyLockAndUnlock) {
  start("https://a.example/");
  shell(R"({"cmd":"vault.create","pass":"tr0p-court"})");
  EXPECT_TRUE(state->vault.session.busy);  // the window is not frozen meanwhile
  settle();
  EXPECT_TRUE(state->vault.session.unlocked);
  EXPECT_TRUE(std::filesystem::exists(root / "coffre.vesk"));
  EXPECT_EQ(last_state(bar())["vault"]["unlocked"], true);

  shell(R"({"cmd":"vault.add","site":"https://mail.example.org/login","user":"ana","pass":"s3cret!"})");
  ASSERT_EQ(state->vault.session.entries.size(), 1u);
  Json v = panel();
  ASSERT_EQ(v["entries"].size(), 1u);
  EXPECT_EQ(v["entries"][0]["site"], "example.org");
  EXPECT_EQ(v["entries"][0].dump().find("s3cret"), std::string::npos);  // never in a snapshot
  const std::uint64_t id = v["entries"][0]["id"].get<std::uint64_t>();

  // A copied password leaves the clipboard 30 s later.
  shell(R"({"cmd":"vault.copy","vesk":"pass","id":)" + std::to_string(id) + "}");
  EXPECT_EQ(platform.fake_system.clipboard, "s3cret!");
  EXPECT_TRUE(platform.fake_system.secret_copied);
  platform.fake_loop.advance(Millis(29000));
  EXPECT_EQ(platform.fake_system.clipboard, "s3cret!");
  platform.fake_loop.advance(Millis(1500));
  EXPECT_EQ(platform.fake_system.clipboard, "");

  shell(R"({"cmd":"vault.lock"})");
  EXPECT_FALSE(state->vault.session.unlocked);
  EXPECT_TRUE(panel()["entries"].empty());
  shell(R"({"cmd":"vault.unlock","pass":"faux-mot-de-passe"})");
  settle();
  EXPECT_FALSE(state->vault.session.unlocked);
  EXPECT_FALSE(panel()["error"].is_null());
  shell(R"({"cmd":"vault.unlock","pass":"tr0p-court"})");
  settle();
  ASSERT_TRUE(state->vault.session.unlocked);
  EXPECT_EQ(state->vault.session.entries.size(), 1u);

  request_quit(*state, false);  // quitting locks
  EXPECT_FALSE(state->vault.session.unlocked);
}

TEST_F(VaultInTheBrowser, FillsOnlyThePageOfTheEntrysSite) {
  start("https://www.example.org/login");
  shell(R"({"cmd":"vault.create","pass":"un-mot-de-passe"})");
  settle();
  shell(R"({"cmd":"vault.add","site":"example.org","user":"ana","pass":"p\"w</script>"})");
  shell(R"({"cmd":"vault.add","site":"other.net","user":"bob","pass":"x"})");
  Json v = panel();  // the panel is now the active tab
  ASSERT_EQ(v["entries"].size(), 2u);
  auto id_of = [&](const char* site) {
    for (const auto& e : v["entries"])
      if (e["site"] == site) return e["id"].get<std::uint64_t>();
    return std::uint64_t{0};
  };
  const TabId page = state->tabs.list[0].id;
  shell(R"({"cmd":"vault.fill","id":)" + std::to_string(id_of("example.org")) + "}");
  EXPECT_EQ(state->tabs.active_tab, page);  // back to the page that was filled
  // Typed from the password manager's own script world, out of the page's reach.
  ASSERT_EQ(view_of_tab(0)->login_scripts.size(), 1u);
  const std::string& script = view_of_tab(0)->login_scripts.back();
  EXPECT_NE(script.find(R"(("ana", "p\"w\u003c/script>"))"), std::string::npos) << script;
  shell(R"({"cmd":"vault.fill","id":)" + std::to_string(id_of("other.net")) + "}");
  EXPECT_EQ(view_of_tab(0)->login_scripts.size(), 1u);  // never into another site's page
}

// A page with no host (a local file, about:blank) fills nothing, but the
// person is still brought back to it.
TEST_F(VaultInTheBrowser, ReturnsToATargetPageThatHasNoSite) {
  start("about:blank");
  shell(R"({"cmd":"vault.create","pass":"un-mot-de-passe"})");
  settle();
  shell(R"({"cmd":"vault.add","site":"example.org","user":"ana","pass":"pw"})");
  Json v = panel();
  ASSERT_EQ(v["entries"].size(), 1u);
  const TabId page = state->tabs.list[0].id;
  ASSERT_NE(state->tabs.active_tab, page);
  shell(R"({"cmd":"vault.fill","id":)" + std::to_string(v["entries"][0]["id"].get<std::uint64_t>()) + "}");
  EXPECT_EQ(state->tabs.active_tab, page);
  EXPECT_TRUE(view_of_tab(0)->login_scripts.empty());
}

// The master password must not outlive its command in freed memory.
TEST_F(VaultInTheBrowser, WipesTheMessagesOfVaultCommands) {
  start();
  std::string unlock = R"({"cmd":"vault.unlock","pass":"mot-de-passe-maitre"})";
  std::string go = R"({"cmd":"tabfocus"})";
  dispatch_command(*state, unlock);
  dispatch_command(*state, go);
  EXPECT_EQ(unlock.find("mot-de-passe"), std::string::npos);
  EXPECT_EQ(go, R"({"cmd":"tabfocus"})");  // other commands are left as they are

  Json body = Json::parse(R"({"pass":"abc","list":["x",{"old":"y"}],"n":3})");
  wipe_json_texts(body);
  EXPECT_EQ(body, Json::parse(R"({"pass":"","list":["",{"old":""}],"n":3})"));
}

TEST_F(VaultInTheBrowser, LocksItselfAfterTheChosenDelay) {
  start();
  shell(R"({"cmd":"vault.lockmin","min":1})");
  EXPECT_EQ(state->settings.vault_lock_min, 1u);
  shell(R"({"cmd":"vault.create","pass":"un-mot-de-passe"})");
  settle();
  ASSERT_TRUE(state->vault.session.unlocked);
  platform.fake_loop.deliver(LoopEvent::Timer);  // the pass schedules the lock
  platform.fake_loop.advance(Millis(61000));
  EXPECT_FALSE(state->vault.session.unlocked);
}

}  // namespace
}  // namespace vesk
