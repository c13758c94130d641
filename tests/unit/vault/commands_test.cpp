/*
 * Drives the vault commands on a session whose file, key store and clock belong to the fixture.
 * Each test starts from an unlocked vault with two entries, runs a command, then looks at the
 * session's entries, error line and activity time. Where the saved file matters, the test compares
 * its bytes or locks and unlocks to read it back. Time moves only through advance(), which makes
 * the automatic lock testable to the half second.
 */
#include <gtest/gtest.h>

#include "session_fixture.h"
#include "vault/vault_texts.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using test::VaultSession;

constexpr std::string_view kPass = "maître-mot-de-passe";

class VaultCommands : public VaultSession {
 protected:
  // The first password holds a quote and a closing script tag, so the reveal test can check its
  // escaping. The second entry has no user name, which is allowed.
  VaultCommands() {
    create(kPass);
    add("exemple.fr", "alice", "s3cr\"et</script>");
    add("autre.fr", "", "x");
  }
  // Gives 0 when no entry in memory has the site, and the first match when several users share it.
  std::uint64_t id_of(std::string_view site) const {
    for (const auto& e : s.entries)
      if (e.site == site) return e.id;
    return 0;
  }
};

// The vault is locked first so that the order shows: a bad site is reported even then, and only a
// good one gets as far as the lock error. The missing password is tried after unlocking, where the
// lock cannot hide it.
TEST_F(VaultCommands, AddChecksInTheCommandsOrder) {
  vault_lock(s);
  struct Case {
    const char* site;
    const char* pass;
    std::string_view error;
  };
  const Case cases[] = {
      {"", "p", vault_text::kBadSite},       // before the lock check
      {"  ", "p", vault_text::kBadSite},
      {"pas un site", "p", vault_text::kBadSite},
      {"ftp://exemple.fr/", "p", vault_text::kBadSite},
      {"exemple.fr", "p", vault_text::kLocked},
  };
  for (const auto& c : cases) {
    add(c.site, "u", c.pass);
    EXPECT_EQ(error(), c.error) << c.site;
  }
  // The checks above compare with the constant itself, so a changed wording would slip through
  // them. This one pins the text.
  EXPECT_EQ(vault_text::kBadSite, "Site pas valide (ex : wikipedia.org).");
  unlock(kPass);
  add("exemple.fr", "u", "");
  EXPECT_EQ(error(), vault_text::kNeedSiteAndPass);
}

TEST_F(VaultCommands, AddKeepsTheSiteKeyOfWhatWasTyped) {
  // The scheme, port, path and spaces go, and the host is cut to its registrable domain. Since
  // co.uk is a public suffix, "compte.exemple.co.uk" keeps three labels.
  const std::pair<const char*, const char*> cases[] = {
      {"https://www.Exemple.fr/connexion?x=1", "exemple.fr"},
      {"  mail.autre.fr  ", "autre.fr"},
      {"compte.exemple.co.uk:8443/x", "exemple.co.uk"},
  };
  for (const auto& [typed, site] : cases) {
    auto out = add(typed, "bob", "p");
    EXPECT_FALSE(s.vault_error.has_value()) << typed << " " << error();
    EXPECT_EQ(out.keep_site, site) << typed;
    EXPECT_EQ(pair_status(s, site, "bob", "p"), 2) << typed;
  }
}

TEST_F(VaultCommands, AddSavesEvenWhenNothingChanged) {
  const std::string before = file();
  // Once trimmed and lower-cased, the site and user match the first entry, so it is updated and
  // the count stays at two.
  auto out = add(" Exemple.FR ", " alice ", "s3cr\"et</script>");
  EXPECT_FALSE(s.vault_error.has_value());
  EXPECT_EQ(out.keep_site, "exemple.fr");
  EXPECT_EQ(s.entries.size(), 2u);
  EXPECT_NE(file(), before);  // saved again, with a new nonce
  EXPECT_EQ(add_saved_toast(true), "Enregistré · connexion gardée");
  EXPECT_EQ(add_saved_toast(false), "Enregistré");

  // A successful add also clears an error left by an earlier command, unlike a successful delete.
  s.vault_error = "ancienne erreur";
  add("exemple.fr", "alice", "nouveau");
  EXPECT_FALSE(s.vault_error.has_value());
  // Locking and unlocking makes the next check read the password from the saved file and not from
  // memory.
  vault_lock(s);
  unlock(kPass);
  EXPECT_EQ(find_entry(s.entries, id_of("exemple.fr"))->pass.view(), "nouveau");
}

TEST_F(VaultCommands, AFailedAddSaveKeepsTheEntryInMemory) {
  lose_folder();
  auto out = add("nouveau.fr", "", "p");
  // The folder comes back before the checks because the second add below needs it to save.
  restore_folder();
  EXPECT_FALSE(error().empty());
  // Without a completed save there is no site to keep the connection for, although the entry is
  // already in memory.
  EXPECT_FALSE(out.keep_site.has_value());
  EXPECT_EQ(s.entries.size(), 3u);
  add("encore.fr", "", "p");  // the next save writes both
  vault_lock(s);
  unlock(kPass);
  // Two entries from the fixture plus the two added here; the one whose save failed was written
  // along with the next.
  EXPECT_EQ(s.entries.size(), 4u);
}

TEST_F(VaultCommands, DeleteRemovesEveryEntryWithTheId) {
  std::uint64_t id = id_of("exemple.fr");
  s.vault_error = "garde";
  vault_del(s, id, &store, now);
  EXPECT_EQ(error(), "garde");  // success leaves the error line alone
  EXPECT_EQ(s.entries.size(), 1u);
  const std::string before = file();
  vault_del(s, 12345, &store, now);  // no such id: still saves
  EXPECT_NE(file(), before);
  vault_lock(s);
  // A locked vault refuses the deletion, and the unlock below shows that the entry is still in the
  // file.
  vault_del(s, id_of("autre.fr"), &store, now);
  EXPECT_EQ(error(), vault_text::kLocked);
  unlock(kPass);
  EXPECT_EQ(s.entries.size(), 1u);
  EXPECT_EQ(s.entries[0].site, "autre.fr");
}

TEST_F(VaultCommands, RevealGivesTheScriptWithTheEscapedPassword) {
  std::uint64_t id = id_of("exemple.fr");
  // Moving the clock first makes the activity check mean something: without it, now could equal
  // the time already recorded.
  advance(30s);
  auto script = vault_reveal(s, id, now);
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->view(), "window.veskReveal && veskReveal(" + std::to_string(id) +
                                ", \"s3cr\\\"et\\u003c/script>\")");
  EXPECT_EQ(s.last_activity, now);
  advance(1s);
  EXPECT_FALSE(vault_reveal(s, 42, now).has_value());
  EXPECT_EQ(s.last_activity, now);  // activity even without an entry
  vault_lock(s);
  EXPECT_FALSE(vault_reveal(s, id, now).has_value());
}

TEST_F(VaultCommands, CopyUserOrPassword) {
  std::uint64_t id = id_of("exemple.fr");
  auto user = vault_copy(s, id, "user", now);
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->text.view(), "alice");
  EXPECT_FALSE(user->is_password);
  EXPECT_FALSE(user->clear_after.has_value());
  EXPECT_EQ(user->toast, "Identifiant copié");

  // Only the exact word "user" selects the user name. An empty or upper-case argument falls
  // through to the password, with its timed clearing.
  for (const char* what : {"pass", "", "USER"}) {
    auto pass = vault_copy(s, id, what, now);
    ASSERT_TRUE(pass.has_value());
    EXPECT_EQ(pass->text.view(), "s3cr\"et</script>");
    EXPECT_TRUE(pass->is_password);
    EXPECT_EQ(pass->clear_after, 30s);
    EXPECT_EQ(pass->toast, "Mot de passe copié (effacé dans 30 s)");
  }
  EXPECT_FALSE(vault_copy(s, 1, "pass", now).has_value());

  Secret copied("s3cr\"et</script>");
  // The clipboard is cleared only while it still holds exactly what was copied. One extra space
  // counts as different text, so something copied since then is left alone.
  EXPECT_TRUE(clipboard_should_clear("s3cr\"et</script>", copied));
  EXPECT_FALSE(clipboard_should_clear("autre chose", copied));
  EXPECT_FALSE(clipboard_should_clear("s3cr\"et</script> ", copied));
}

TEST_F(VaultCommands, FillOnlyOnTheEntrysSite) {
  std::uint64_t id = id_of("exemple.fr");
  struct Case {
    const char* what;
    std::uint64_t id;
    std::optional<std::string_view> target;
    bool fill;
    bool back;
    std::string_view toast;
  };
  // An empty target is a tab without a site and nullopt is no tab at all. Both refuse to fill, but
  // only the first has a tab to go back to. An unknown id does not go back either.
  const Case cases[] = {
      {"same site", id, "exemple.fr", true, true, vault_text::kFilled},
      {"other site", id, "autre.fr", false, true, vault_text::kNotForSite},
      {"page without a site", id, "", false, true, vault_text::kNotForSite},
      {"no content tab", id, std::nullopt, false, false, vault_text::kNotForSite},
      {"no such entry", 7, "exemple.fr", false, false, vault_text::kNotForSite},
  };
  for (const auto& c : cases) {
    advance(1s);
    auto d = vault_fill(s, c.id, c.target, now);
    EXPECT_EQ(d.fill.has_value(), c.fill) << c.what;
    EXPECT_EQ(d.return_to_target, c.back) << c.what;
    EXPECT_EQ(d.toast, c.toast) << c.what;
    EXPECT_EQ(s.last_activity, now) << c.what;
    if (d.fill) {
      EXPECT_EQ(d.fill->first.view(), "alice");
      EXPECT_EQ(d.fill->second.view(), "s3cr\"et</script>");
    }
  }
}

TEST(VaultArgs, LockMinutesAreClampedOrDefaulted) {
  struct Case {
    const char* json;
    std::uint32_t want;
  };
  // Whole numbers are clamped to 1 through 120, so 0 gives 1 and 500 gives 120. Strings,
  // negatives, fractions, null and booleans give the default of 10 and are not clamped: -3 becomes
  // 10, not 1.
  const Case cases[] = {{"0", 1},   {"1", 1},     {"7", 7},    {"120", 120}, {"500", 120},
                        {"\"5\"", 10}, {"-3", 10}, {"2.5", 10}, {"null", 10}, {"true", 10},
                        {"18446744073709551615", 120}};
  for (const auto& c : cases)
    EXPECT_EQ(lock_min_from_arg(parse_json(c.json).value()), c.want) << c.json;
}

TEST(VaultArgs, EntryIdsAreTakenWhole) {
  // This id does not fit in 32 bits, so it must stay 64 bits wide all the way. Anything but a
  // non-negative integer gives 0.
  EXPECT_EQ(entry_id_from_arg(parse_json("1700000000000123").value()), 1700000000000123u);
  EXPECT_EQ(entry_id_from_arg(parse_json("-1").value()), 0u);
  EXPECT_EQ(entry_id_from_arg(parse_json("\"12\"").value()), 0u);
  EXPECT_EQ(entry_id_from_arg(parse_json("1.5").value()), 0u);
}

TEST_F(VaultCommands, LocksAfterTheInactivityLimit) {
  struct Case {
    std::uint32_t lock_min;
    std::chrono::seconds limit;
  };
  // The limit follows the clamped minutes: 0 counts as 1 and gives 60 seconds, 500 counts as 120
  // and gives 7200.
  for (Case c : {Case{1, 60s}, Case{0, 60s}, Case{30, 1800s}, Case{500, 7200s}}) {
    // The round before ended locked, and unlocking starts the inactivity clock again.
    if (!s.unlocked) unlock(kPass);
    ASSERT_TRUE(s.unlocked);
    EXPECT_EQ(auto_lock_deadline(s, c.lock_min), s.last_activity + c.limit);
    advance(c.limit);
    // Exactly at the limit the vault is still open; half a second later it locks.
    EXPECT_FALSE(vault_tick(s, c.lock_min, false, false, now)) << c.lock_min;
    advance(500ms);
    EXPECT_TRUE(vault_tick(s, c.lock_min, false, false, now)) << c.lock_min;
    EXPECT_FALSE(s.unlocked);
    // Only the tick that does the locking returns true, so a caller can react to it once.
    EXPECT_FALSE(vault_tick(s, c.lock_min, false, false, now));
    EXPECT_FALSE(auto_lock_deadline(s, c.lock_min).has_value());
  }
}

TEST_F(VaultCommands, VaultUseResetsTheInactivityClock) {
  advance(50s);
  vault_copy(s, 999, "pass", now);  // activity even when nothing matches
  advance(50s);
  // 100 seconds have passed in all but only 50 since the copy, which is under the one-minute
  // limit. Eleven more make 61.
  EXPECT_FALSE(vault_tick(s, 1, false, false, now));
  advance(11s);
  EXPECT_TRUE(vault_tick(s, 1, false, false, now));
}

TEST_F(VaultCommands, LocksWhenMinimisedOnlyIfAsked) {
  // Either flag alone leaves the vault open. Both together lock it at once, well before the ten
  // minutes are up.
  EXPECT_FALSE(vault_tick(s, 10, false, true, now));
  EXPECT_FALSE(vault_tick(s, 10, true, false, now));
  EXPECT_TRUE(s.unlocked);
  EXPECT_TRUE(vault_tick(s, 10, true, true, now));
  EXPECT_FALSE(s.unlocked);
}

TEST_F(VaultCommands, PanelSnapshotNeverCarriesPasswords) {
  s.vault_error = "Coffre verrouillé.";
  s.pending_save = true;
  OrderedJson j = vault_panel_json(s, 5, true, now, OrderedJson{{"msg", "m"}, {"file", "f"}}, {"x.fr"});
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  // OrderedJson keeps insertion order, so this checks the order of the keys as well as their
  // names.
  EXPECT_EQ(keys, (std::vector<std::string>{"exists", "unlocked", "error", "entries", "pendingSave",
                                            "import", "never", "bound", "lockMin", "lockHidden", "wait"}));
  EXPECT_EQ(j["exists"], true);
  EXPECT_EQ(j["unlocked"], true);
  EXPECT_EQ(j["error"], "Coffre verrouillé.");
  ASSERT_EQ(j["entries"].size(), 2u);
  EXPECT_EQ(j["entries"][0]["site"], "exemple.fr");
  EXPECT_EQ(j["entries"][0]["user"], "alice");
  EXPECT_EQ(j["entries"][0]["id"], id_of("exemple.fr"));
  // Exactly site, user and id: a field added to the entries fails here until someone has looked at
  // it.
  EXPECT_EQ(j["entries"][0].size(), 3u);
  EXPECT_EQ(j["pendingSave"], true);
  EXPECT_EQ(j["import"]["msg"], "m");
  EXPECT_EQ(j["never"][0], "x.fr");
  EXPECT_EQ(j["lockMin"], 5);
  EXPECT_EQ(j["lockHidden"], true);
  EXPECT_EQ(j["wait"], 0);
  EXPECT_EQ(j.dump().find("s3cr"), std::string::npos);

  vault_lock(s);
  // The last two arguments are left out this time, which gives a null import and an empty never
  // list.
  j = vault_panel_json(s, 10, false, now);
  EXPECT_TRUE(j["entries"].empty());
  EXPECT_TRUE(j["import"].is_null());
  EXPECT_TRUE(j["never"].empty());
  EXPECT_EQ(vault_bar_json(s).dump(), R"({"exists":true,"unlocked":false})");
}

}  // namespace
}  // namespace vesk
