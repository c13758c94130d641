/*
 * Carries out the user's vault commands on a VaultState and converts their JSON arguments. Adding
 * and deleting change the entries in memory, then write them with save_vault, and leave any error
 * in vault_error. Revealing, copying and filling look an entry up only while the vault is
 * unlocked, and count as activity even when they find nothing, which postpones the inactivity
 * lock.
 */
#include "vault/vault_commands.h"

#include <algorithm>
#include <charconv>

#include "util/site.h"
#include "vault/entry_list.h"
#include "vault/vault_texts.h"

namespace vesk {

namespace {
std::string text(std::string_view t) { return std::string(t); }
}  // namespace

void vault_lock(VaultState& state) { lock_vault(state); }

VaultOutcome vault_add(VaultState& s, std::string_view typed_site, std::string_view user,
                       std::string_view pass, SecretStore* store, TimePoint now,
                       std::uint64_t now_us) {
  VaultOutcome out;
  // Text that yields no site becomes an empty string. This check comes before the lock check, so a
  // bad site is reported even while the vault is locked.
  std::string site = normalize_site(site_from_text(trim_text(typed_site)).value_or(""));
  if (site.empty()) {
    s.vault_error = text(vault_text::kBadSite);
    return out;
  }
  if (!s.unlocked) {
    s.vault_error = text(vault_text::kLocked);
    return out;
  }
  if (pass.empty()) {
    s.vault_error = text(vault_text::kNeedSiteAndPass);
    return out;
  }
  upsert_entry(s.entries, site, user, pass, now_us);
  s.last_activity = now;
  auto saved = save_vault(s, store);  // even when nothing changed
  if (!saved) {
    s.vault_error = saved.error();
    return out;
  }
  s.vault_error.reset();
  // Set only once the save has succeeded.
  out.keep_site = std::move(site);
  return out;
}

std::string add_saved_toast(bool newly_kept) {
  return text(newly_kept ? vault_text::kSavedKept : vault_text::kSaved);
}

void vault_del(VaultState& s, std::uint64_t id, SecretStore* store, TimePoint now) {
  if (!s.unlocked) {
    s.vault_error = text(vault_text::kLocked);
    return;
  }
  auto first = std::find_if(s.entries.begin(), s.entries.end(), [&](const Entry& e) { return e.id == id; });
  if (first != s.entries.end()) first->pass.wipe();
  // Several entries may share an id, since the reader does not refuse that; all of them are wiped
  // and then erased. An unknown id erases nothing, but the vault is still saved.
  for (auto& e : s.entries) {
    if (e.id != id) continue;
    e.user.wipe();
    e.pass.wipe();
  }
  std::erase_if(s.entries, [&](const Entry& e) { return e.id == id; });
  s.last_activity = now;
  auto saved = save_vault(s, store);
  if (!saved) s.vault_error = saved.error();
}

std::optional<Secret> vault_reveal(VaultState& s, std::uint64_t id, TimePoint now) {
  s.last_activity = now;
  const Entry* e = s.unlocked ? find_entry(s.entries, id) : nullptr;
  if (e == nullptr) return std::nullopt;
  char digits[24];
  auto r = std::to_chars(digits, digits + sizeof digits, id);
  Secret script;
  // A password byte takes at most 6 bytes when escaped, as '<' does. The call text, a 20-digit id
  // and the quotes need 57 bytes, so 64 is enough and the script never has to grow.
  script.reserve(64 + e->pass.size() * 6);
  script.append("window.veskReveal && veskReveal(");
  script.append(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
  script.append(", ");
  append_json_string(script, e->pass.view(), /*for_script=*/true);
  script.append(")");
  return script;
}

std::optional<ClipboardCopy> vault_copy(VaultState& s, std::uint64_t id, std::string_view what,
                                        TimePoint now) {
  s.last_activity = now;
  const Entry* e = s.unlocked ? find_entry(s.entries, id) : nullptr;
  if (e == nullptr) return std::nullopt;
  ClipboardCopy c;
  // Any value other than "user" selects the password.
  if (what == "user") {
    c.text = e->user;
    c.toast = text(vault_text::kUserCopied);
  } else {
    c.text = e->pass;
    c.is_password = true;
    c.clear_after = std::chrono::seconds(30);
    c.toast = text(vault_text::kPassCopied);
  }
  return c;
}

bool clipboard_should_clear(std::string_view clipboard_text, const Secret& copied) {
  // True only while the clipboard still holds the copied text, so something copied since then is
  // not erased.
  return copied.equals(clipboard_text);
}

FillDecision vault_fill(VaultState& s, std::uint64_t id, std::optional<std::string_view> target_site,
                        TimePoint now) {
  FillDecision d;
  d.toast = text(vault_text::kNotForSite);
  const Entry* e = s.unlocked ? find_entry(s.entries, id) : nullptr;
  if (e != nullptr) {
    d.found = true;
    // The sites must be identical: an entry for example.com is not filled on login.example.com,
    // nor when the target is missing or empty.
    if (target_site && !target_site->empty() && *target_site == e->site) {
      d.fill.emplace(e->user, e->pass);
      d.toast = text(vault_text::kFilled);
    }
    // Set for a found entry whenever a target was given, even if the sites differ and nothing is
    // filled.
    d.return_to_target = target_site.has_value();
  }
  s.last_activity = now;
  return d;
}

std::uint32_t lock_min_from_arg(const Json& min) {
  // Fractions, strings and negative numbers give 10; other integers are clamped, so 0 gives 1 and
  // 500 gives 120.
  if (!min.is_number_integer()) return 10;
  // Unsigned values also pass the integer test above; reading them as 64-bit unsigned keeps very
  // large ones from turning negative.
  if (min.is_number_unsigned()) {
    auto v = min.get<std::uint64_t>();
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, 1, 120));
  }
  auto v = min.get<std::int64_t>();
  if (v < 0) return 10;
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 1, 120));
}

// Negative numbers, fractions and anything that is not a number become 0.
std::uint64_t entry_id_from_arg(const Json& id) {
  if (id.is_number_unsigned()) return id.get<std::uint64_t>();
  if (id.is_number_integer()) {
    auto v = id.get<std::int64_t>();
    return v < 0 ? 0 : static_cast<std::uint64_t>(v);
  }
  return 0;
}

}  // namespace vesk
