// Logins in pages and password import, in the whole browser on the fake
// backend: the password manager's messages, the bar's offer and its
// commands, the drop-down and the fill, the save that waits for an unlock,
// and an import from a chosen file.
#include <fstream>
#include <thread>

#include "browser_fixture.h"
#include "main/state/snapshots.h"

namespace vesk {
namespace {

using testing::BrowserTest;

class Logins : public BrowserTest {
 protected:
  void settle() { settle_vault(); }
  // Creating the vault finishes in the background, hence the settle() before the check. A failed
  // ASSERT leaves only this helper: the test would go on with page still 0.
  void start_with_vault(const std::string& url) {
    start(url);
    shell(R"({"cmd":"vault.create","pass":"un-mot-de-passe"})");
    settle();
    ASSERT_TRUE(state->vault.session.unlocked);
    page = state->tabs.list.at(0).id;
  }
  // Posts on the password manager's own channel, LoginMessage, which is separate from the
  // PageMessage that page scripts can send. Without a tab it speaks for the one opened by
  // start_with_vault().
  void login(const std::string& body, std::optional<TabId> tab = std::nullopt) {
    post(LoginMessage{tab.value_or(page), body});
  }
  // Null when the bar has nothing to offer.
  Json offer() { return last_state(bar())["login"]; }
  std::string last_toast() {
    for (auto it = bar()->scripts.rbegin(); it != bar()->scripts.rend(); ++it)
      if (it->starts_with("window.veskToast")) return *it;
    return "";
  }
  TabId page = 0;
};

TEST_F(Logins, ALoginIsOfferedSavedAndThenNoLongerOffered) {
  start_with_vault("https://www.example.org/login");
  login(R"({"t":"login","user":" ana ","pass":"pw-1"})");
  EXPECT_EQ(offer(), (Json{{"site", "example.org"}, {"user", "ana"}, {"update", false}}));
  shell(R"({"cmd":"login.save"})");
  ASSERT_EQ(state->vault.session.entries.size(), 1u);
  EXPECT_TRUE(offer().is_null());
  EXPECT_TRUE(state->settings.kept.contains("example.org"));
  // Accented letters are written as UTF-8 bytes. The last "e" is a literal of its own because a
  // hex escape takes every hex digit that follows, and \xA9e would be read as one number.
  EXPECT_NE(last_toast().find("Mot de passe enregistr\xC3\xA9 pour example.org \xC2\xB7 connexion gard\xC3\xA9" "e"),
            std::string::npos);

  // The same user and password again give no offer. The same user with another password gives one
  // marked as an update.
  login(R"({"t":"login","user":"ana","pass":"pw-1"})");
  EXPECT_TRUE(offer().is_null()) << "already saved";
  login(R"({"t":"login","user":"ana","pass":"pw-2"})");
  EXPECT_EQ(offer()["update"], true);
  shell(R"({"cmd":"login.dismiss"})");
  EXPECT_TRUE(offer().is_null());
}

TEST_F(Logins, OnlyThePasswordManagersWorldOfANormalTabIsHeard) {
  start_with_vault("https://www.example.org/login");
  // The page's own world: any page script could send this.
  post(PageMessage{page, R"({"t":"login","user":"ana","pass":"pw"})"});
  EXPECT_TRUE(offer().is_null());
  shell(R"({"cmd":"key","a":"ghosttab"})");
  const TabId ghost = state->tabs.active_tab;
  // The address is set by hand so that the ghost tab is on the same site as the normal one. Only
  // its being a ghost tab can then explain the missing offer.
  state->tabs.list.back().url = "https://www.example.org/login";
  login(R"({"t":"login","user":"ana","pass":"pw"})", ghost);
  EXPECT_TRUE(offer().is_null()) << "nothing is offered in a ghost tab";
  // The ghost view is not given the login script at all, so the silence does not rest on the
  // message check alone.
  EXPECT_TRUE(fake(state->tabs.list.back().view)->options.login_script.empty());
  EXPECT_FALSE(view_of_tab(0)->options.login_script.empty());
}

TEST_F(Logins, NeverForASiteUntilTheSiteIsTakenOffTheList) {
  start_with_vault("https://www.example.org/login");
  login(R"({"t":"login","user":"ana","pass":"pw"})");
  shell(R"({"cmd":"login.never"})");
  EXPECT_EQ(state->settings.never_save, std::vector<std::string>{"example.org"});
  EXPECT_NE(last_toast().find("vesk ne proposera plus d'enregistrer sur example.org"), std::string::npos);
  // The message is the same before, during and after the site's time on the list, so the list
  // alone decides whether an offer appears.
  login(R"({"t":"login","user":"ana","pass":"pw"})");
  EXPECT_TRUE(offer().is_null());
  shell(R"({"cmd":"login.neverdel","site":"example.org"})");
  login(R"({"t":"login","user":"ana","pass":"pw"})");
  EXPECT_FALSE(offer().is_null());
}

// The first message carries only a name, which is remembered. The second has a password and an
// empty user, and the remembered name fills the gap.
TEST_F(Logins, ATwoStepLoginTakesTheUserNameOfItsFirstPage) {
  start_with_vault("https://accounts.example.org/step1");
  login(R"({"t":"loginuser","user":"ana@example.org"})");
  login(R"({"t":"login","user":"","pass":"pw"})");
  EXPECT_EQ(offer()["user"], "ana@example.org");
}

TEST_F(Logins, TheDropDownAndAPickedLoginStayOnTheTabsSite) {
  start_with_vault("https://www.example.org/login");
  shell(R"({"cmd":"vault.add","site":"example.org","user":"ana","pass":"pw-a"})");
  shell(R"({"cmd":"vault.add","site":"other.net","user":"bob","pass":"pw-b"})");
  // A reference to the view's own list, so the sizes checked below grow as scripts are sent.
  auto& sent = view_of_tab(0)->login_scripts;
  login(R"({"t":"fillreq"})");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent.back().find(R"("user":"ana")"), std::string::npos);
  EXPECT_EQ(sent.back().find("bob"), std::string::npos);
  std::uint64_t ana = 0, bob = 0;
  // The conditional picks which variable is assigned: the id goes to ana for example.org and to
  // bob for the other entry.
  for (const auto& e : state->vault.session.entries) (e.site == "example.org" ? ana : bob) = e.id;
  // Bob's id exists in the open vault, so only the comparison of his site with the tab's can stop
  // the fill.
  login(R"({"t":"fillpick","id":)" + std::to_string(bob) + "}");
  EXPECT_EQ(sent.size(), 1u) << "another site's login is never typed here";
  login(R"({"t":"fillpick","id":)" + std::to_string(ana) + "}");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_NE(sent.back().find(R"(("ana", "pw-a"))"), std::string::npos);
}

// The offer needs no open vault, but the save does. It is kept as pending while the vault page
// asks for the password, carried out after the unlock, and then the login's tab comes back to the
// front.
TEST_F(Logins, ASaveChosenWhileLockedHappensOnceTheVaultOpens) {
  start_with_vault("https://www.example.org/login");
  shell(R"({"cmd":"vault.lock"})");
  login(R"({"t":"login","user":"ana","pass":"pw"})");
  shell(R"({"cmd":"login.save"})");
  EXPECT_TRUE(state->vault.session.pending_save);
  EXPECT_TRUE(active_tab(*state)->is_panel) << "the vault page opens to unlock";
  shell(R"({"cmd":"vault.unlock","pass":"un-mot-de-passe"})");
  settle();
  ASSERT_EQ(state->vault.session.entries.size(), 1u);
  EXPECT_FALSE(state->vault.session.pending_save);
  EXPECT_EQ(state->tabs.active_tab, page) << "back to the page";
  EXPECT_NE(last_toast().find("Mot de passe enregistr\xC3\xA9 pour example.org"), std::string::npos);
}

TEST_F(Logins, ImportAChosenFileThenDeleteIt) {
  start_with_vault("https://www.example.org/");
  const auto file = root / "Chrome Passwords.csv";
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // the import reads it. The last row has no address and no password: two rows are imported and
  // one is counted as ignored.
  std::ofstream(file) << "name,url,username,password\n"
                         "a,https://a.example/login,ana,pw-a\n"
                         "b,https://b.example/,bob,pw-b\n"
                         "broken,,,\n";
  shell(R"({"cmd":"vault.import"})");
  ASSERT_EQ(platform.fake_system.dialogs.size(), 1u);
  platform.fake_system.answer_dialog(file);
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(state->vault.session.entries.size(), 2u);
  // An import keeps the imported sites just as a single save does.
  EXPECT_TRUE(state->settings.kept.contains("a.example") && state->settings.kept.contains("b.example"));
  // The result stays after the import until the delete command below, which removes the chosen
  // file and clears the result with it.
  ASSERT_TRUE(state->vault.import_result);
  EXPECT_NE(state->vault.import_result->msg.find("2 mots de passe import\xC3\xA9s"), std::string::npos)
      << state->vault.import_result->msg;
  EXPECT_NE(state->vault.import_result->msg.find("1 ligne ignor\xC3\xA9" "e"), std::string::npos);
  shell(R"({"cmd":"vault.importdel"})");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(state->vault.import_result);
  EXPECT_NE(last_toast().find("Fichier supprim\xC3\xA9"), std::string::npos);
}

TEST_F(Logins, AFileThatIsNotTextImportsNothingAndSaysWhy) {
  start_with_vault("https://www.example.org/");
  const auto file = root / "export.csv";
  // In UTF-8 the byte E9 opens a sequence of three bytes, and the comma after it cannot continue
  // one, so the text is invalid. The whole file is turned down, not just this row.
  std::ofstream(file) << "url,username,password\nhttps://a.example/,Jos\xE9,mot-de-passe\n";  // Windows-1252
  shell(R"({"cmd":"vault.import"})");
  platform.fake_system.answer_dialog(file);
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_TRUE(state->vault.session.entries.empty());
  ASSERT_TRUE(state->vault.session.vault_error);
  EXPECT_TRUE(state->vault.session.vault_error->starts_with("Fichier illisible : ")) << *state->vault.session.vault_error;
  EXPECT_FALSE(state->vault.import_result);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the import never deletes the file by itself";
}

}  // namespace
}  // namespace vesk
