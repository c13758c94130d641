/*
 * Turns a login seen in a page into a save or update offer, and builds the script listing a site's
 * saved logins. offer_for_login limits the input, completes a missing user name from what
 * first_step returned earlier, then lets pair_status choose between no offer, an update and a new
 * login. drop_down_script gives the page ids and user names, never passwords.
 */
#include "vault/login_offer.h"

#include <algorithm>
#include <filesystem>

#include "util/text.h"
#include "vault/entry.h"
#include "vault/vault_index.h"

namespace vesk {

std::optional<LoginOffer> offer_for_login(const VaultState& vault, std::string_view site, std::string_view user,
                                          std::string_view pass, const std::vector<std::string>& never_save,
                                          const std::optional<FirstStep>& first, std::uint32_t tab, TimePoint now) {
  LoginOffer offer;
  offer.site = std::string(site);
  offer.user = first_chars(trim_text(user), kLoginUserMax);
  // This plain string holds a copy of the password, so it is wiped as soon as the Secret has its
  // own.
  std::string cut = first_chars(pass, kLoginPassMax);
  offer.pass = Secret(cut);
  wipe_string(cut);
  if (offer.site.empty() || offer.pass.empty()) return std::nullopt;
  if (std::ranges::find(never_save, offer.site) != never_save.end()) return std::nullopt;
  // A step 599 s old still counts, one of 600 s does not, nor does one dated after now.
  if (offer.user.empty() && first && first->tab == tab && first->site == offer.site && now >= first->at &&
      now - first->at < kFirstStepValid)
    offer.user = first->user;
  // Must follow the step above, since the result depends on the final user name.
  const int status = pair_status(vault, offer.site, offer.user, offer.pass.view());
  if (status == 2) return std::nullopt;
  offer.update = status == 1;
  return offer;
}

std::optional<FirstStep> first_step(std::string_view site, std::string_view user, std::uint32_t tab, TimePoint now) {
  std::string name = first_chars(trim_text(user), kLoginUserMax);
  if (site.empty() || name.empty()) return std::nullopt;
  return FirstStep{std::string(site), std::move(name), tab, now};
}

std::optional<std::string> drop_down_script(const VaultState& vault, std::string_view site) {
  std::error_code ec;
  // With ec, a file system error means no drop-down instead of an exception.
  if (site.empty() || !std::filesystem::is_regular_file(vault.path, ec)) return std::nullopt;
  if (!vault.unlocked) {
    if (!site_known(vault.index, vault.salt, site)) return std::nullopt;
    return std::string("window.__veskOffer && __veskOffer([], true)");
  }
  OrderedJson list = OrderedJson::array();
  for (const Entry& e : vault.entries)
    if (e.site == site) list.push_back({{"id", e.id}, {"user", std::string(e.user.view())}});
  if (list.empty()) return std::nullopt;
  return "window.__veskOffer && __veskOffer(" + json_for_script(list) + ", false)";
}

std::string offer_saved_toast(const std::string& site, bool update, bool newly_kept) {
  std::string t = (update ? "Mot de passe mis \xC3\xA0 jour pour " : "Mot de passe enregistr\xC3\xA9 pour ") + site;
  // The literal is split because the e would otherwise be read as another hex digit of \xA9.
  if (newly_kept) t += " \xC2\xB7 connexion gard\xC3\xA9" "e";
  return t;
}

}  // namespace vesk
