/*
 * Builds the JSON objects that show the vault to the page, a short one for the bar and a full one
 * for the panel. Both only read the state, and ask the disk whether the vault file is there.
 */
#include "vault/vault_snapshot.h"

#include <filesystem>
#include <system_error>

#include "vault/vault_brake.h"

namespace vesk {

namespace {
bool file_exists(const VaultState& s) {
  std::error_code ec;
  // The error_code overload does not throw: a missing file, a directory or a failed lookup all
  // give false.
  return std::filesystem::is_regular_file(s.path, ec);
}
}  // namespace

OrderedJson vault_bar_json(const VaultState& s) {
  OrderedJson j = OrderedJson::object();
  j["exists"] = file_exists(s);
  j["unlocked"] = s.unlocked;
  return j;
}

OrderedJson vault_panel_json(const VaultState& s, std::uint32_t lock_min, bool lock_hidden,
                             TimePoint now, const OrderedJson& import,
                             const std::vector<std::string>& never) {
  OrderedJson j = OrderedJson::object();
  j["exists"] = file_exists(s);
  j["unlocked"] = s.unlocked;
  // No error is sent as null, so the key is present either way.
  j["error"] = s.vault_error ? OrderedJson(*s.vault_error) : OrderedJson(nullptr);
  OrderedJson entries = OrderedJson::array();
  if (s.unlocked) {
    for (const auto& e : s.entries) {
      OrderedJson o = OrderedJson::object();
      o["id"] = e.id;
      o["site"] = e.site;
      o["user"] = std::string(e.user.view());
      entries.push_back(std::move(o));
    }
  }
  j["entries"] = std::move(entries);
  j["pendingSave"] = s.pending_save;
  j["import"] = import;
  j["never"] = never;
  j["bound"] = s.bound;
  j["lockMin"] = lock_min;
  j["lockHidden"] = lock_hidden;
  j["wait"] = wait_seconds(s, now);
  return j;
}

}  // namespace vesk
