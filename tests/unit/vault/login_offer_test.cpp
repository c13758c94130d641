// The rules of the save offer and of the drop-down, over an open vault.
#include <gtest/gtest.h>

#include <fstream>

#include "vault/login_offer.h"
#include "vault_test_support.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Fills the state directly, with no key and no real vault contents; for the file, only its
// presence counts. The index stays empty, which the drop-down test relies on when it locks the
// vault. The entry without a user name is there for logins where no name was seen.
VaultState open_vault(const std::filesystem::path& file) {
  std::ofstream(file) << "x";  // a vault file exists
  VaultState v;
  v.path = file;
  v.unlocked = true;
  upsert_entry(v.entries, "example.org", "ana", "old-pw", 1);
  upsert_entry(v.entries, "example.org", "", "no-name-pw", 2);
  upsert_entry(v.entries, "other.net", "bob", "x", 3);
  return v;
}

TEST(LoginOffer, WhatALoginOffers) {
  test::TempDir dir;
  const VaultState v = open_vault(dir.vault());
  const TimePoint now = TimePoint{} + 10000s;
  // A first step is used for less than 600 seconds: at 599 its user name still fills in the login,
  // at exactly 600 it is ignored. The 7 is the tab it was seen in and must match the tab passed to
  // offer_for_login.
  const FirstStep step{"example.org", "carla", 7, now - 599s};
  const FirstStep stale{"example.org", "carla", 7, now - 600s};
  struct Case {
    const char* name;
    std::string site, user, pass;
    std::vector<std::string> never;
    std::optional<FirstStep> first;
    // An empty string is not the same as none: it means an offer is made, but without a user name.
    std::optional<std::string> offered_user;  // none: no offer
    bool update = false;
  } cases[] = {
      {"a new login", "example.org", "  dan ", "pw", {}, {}, "dan"},
      {"saved as it is", "example.org", "ana", "old-pw", {}, {}, std::nullopt},
      {"a new password", "example.org", "ana", "new-pw", {}, {}, "ana", true},
      {"a site never to offer for", "example.org", "dan", "pw", {"example.org"}, {}, std::nullopt},
      {"no password", "example.org", "dan", "", {}, {}, std::nullopt},
      {"no site", "", "dan", "pw", {}, {}, std::nullopt},
      {"the user name of the first step", "example.org", "", "pw", {}, step, "carla"},
      // Left without a user name, it updates the saved login that has none.
      {"a first step too old", "example.org", "", "pw", {}, stale, "", true},
      {"a first step on another site", "other.net", "", "pw", {}, step, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto offer = offer_for_login(v, c.site, c.user, c.pass, c.never, c.first, 7, now);
    // Both sides must agree before the lines below dereference them, so a mismatch ends the test
    // here.
    ASSERT_EQ(offer.has_value(), c.offered_user.has_value());
    if (!offer) continue;
    EXPECT_EQ(offer->site, c.site);
    EXPECT_EQ(offer->user, *c.offered_user);
    EXPECT_EQ(offer->pass.view(), c.pass);
    EXPECT_EQ(offer->update, c.update);
  }
  // Another tab's first step is not this login's.
  auto other_tab = offer_for_login(v, "example.org", "", "pw", {}, step, 8, now);
  ASSERT_TRUE(other_tab);
  EXPECT_EQ(other_tab->user, "");
}

TEST(LoginOffer, OverlongValuesAreCutByCharacters) {
  test::TempDir dir;
  const VaultState v = open_vault(dir.vault());
  std::string user, pass;
  // Gives 300 characters in 600 bytes, so a cut by bytes and a cut by characters end at different
  // places.
  for (int i = 0; i < 300; ++i) user += "\xC3\xA9";  // two bytes each
  pass.assign(600, 'p');
  auto offer = offer_for_login(v, "example.org", user, pass, {}, std::nullopt, 1, TimePoint{});
  ASSERT_TRUE(offer);
  // The limit counts characters, and each é takes two bytes, hence twice the limit in bytes. The
  // password is plain ASCII, so there both counts agree.
  EXPECT_EQ(offer->user.size(), 2 * kLoginUserMax);
  EXPECT_EQ(offer->pass.size(), kLoginPassMax);
  // A user name of spaces is empty once trimmed, so there is no first step to remember.
  EXPECT_FALSE(first_step("example.org", "   ", 1, TimePoint{}));
}

TEST(LoginOffer, TheDropDownListsOnlyTheSitesLogins) {
  test::TempDir dir;
  VaultState v = open_vault(dir.vault());
  auto script = drop_down_script(v, "example.org");
  ASSERT_TRUE(script);
  EXPECT_NE(script->find(R"("user":"ana")"), std::string::npos) << *script;
  // The login without a user name is listed too, with an empty name.
  EXPECT_NE(script->find(R"("user":"")"), std::string::npos);
  EXPECT_EQ(script->find("bob"), std::string::npos);
  EXPECT_TRUE(script->ends_with(", false)"));
  EXPECT_FALSE(drop_down_script(v, "nowhere.example"));
  EXPECT_FALSE(drop_down_script(v, ""));
  v.unlocked = false;  // locked, and the index does not know the site
  EXPECT_FALSE(drop_down_script(v, "example.org"));
  std::filesystem::remove(dir.vault());
  // Unlocked again so that the removed file is the only thing left that can prevent the list.
  v.unlocked = true;
  EXPECT_FALSE(drop_down_script(v, "example.org")) << "no vault file: nothing to offer";
}

TEST(LoginOffer, SavedToasts) {
  // The literal is split before the last "e" because a hex escape takes every hex digit that
  // follows, and "e" is one: unsplit, it would read as \xA9e. The second argument chooses between
  // saved and updated, and the third adds the ending about the login being kept.
  EXPECT_EQ(offer_saved_toast("a.example", false, true), "Mot de passe enregistr\xC3\xA9 pour a.example \xC2\xB7 connexion gard\xC3\xA9" "e");
  EXPECT_EQ(offer_saved_toast("a.example", true, false), "Mot de passe mis \xC3\xA0 jour pour a.example");
}

}  // namespace
}  // namespace vesk
