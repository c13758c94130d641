#pragma once
// What a login seen in a page leads to: the save or update offer shown in the
// bar, the user name kept from the first step of a two-step login, and the
// drop-down of saved logins for a site. Pure rules over the vault state;
// the core takes the site from the tab's own address, never from the frame
// that sent the message.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "util/json.h"
#include "vault/secret.h"
#include "vault/vault_state.h"

namespace vesk {

inline constexpr std::size_t kLoginUserMax = 256;  // characters
inline constexpr std::size_t kLoginPassMax = 512;  // characters
// A user name typed alone on a first page is remembered this long.
inline constexpr std::chrono::seconds kFirstStepValid{600};

struct LoginOffer {
  std::string site;
  std::string user;
  Secret pass;
  bool update = false;  // the site and user have another saved password
};

struct FirstStep {
  std::string site;
  std::string user;
  std::uint32_t tab = 0;
  TimePoint at;
};

// `login` from a page of `site` in tab `tab`: the offer to show, or none
// (no site or password, a site never to offer for, a login already saved).
// A login without a user name takes the one of a first step in the same tab
// and site, less than kFirstStepValid ago.
std::optional<LoginOffer> offer_for_login(const VaultState& vault, std::string_view site, std::string_view user,
                                          std::string_view pass, const std::vector<std::string>& never_save,
                                          const std::optional<FirstStep>& first, std::uint32_t tab, TimePoint now);

// `loginuser`: the first step to remember, or none when the site or the
// (trimmed) user name is empty.
std::optional<FirstStep> first_step(std::string_view site, std::string_view user, std::uint32_t tab, TimePoint now);

// `fillreq`: the script that shows the drop-down in the tab, or none. Open:
// the site's logins ({id, user}, in vault order), none when there are none.
// Locked: the "unlock" row when the index knows the site.
std::optional<std::string> drop_down_script(const VaultState& vault, std::string_view site);

// The toast after saving an offer: "Mot de passe enregistré pour " or
// "Mot de passe mis à jour pour " + site, + " · connexion gardée" when the
// site was newly kept.
std::string offer_saved_toast(const std::string& site, bool update, bool newly_kept);

}  // namespace vesk
