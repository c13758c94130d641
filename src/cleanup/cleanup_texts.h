#pragma once
// The cleanup's toasts, in French: they are the localisation pack's keys.
#include <cstddef>
#include <string>
#include <string_view>

namespace vesk {

// The same text as the vault's refusal of a site, so the pack translates it
// once.
inline constexpr std::string_view kKeepBadSite = "Site pas valide (ex : wikipedia.org).";

inline std::string kept_toast(std::string_view site) { return "Tu restes connecté sur " + std::string(site); }
inline std::string unkept_toast(std::string_view site) {
  return std::string(site) + " sera effacé quand tu fermeras ses onglets";
}
inline std::string erased_toast(std::string_view site) { return std::string(site) + " effacé"; }
// "Ménage fait : 0 site", "… 1 site", "… 2 sites".
inline std::string clean_now_toast(std::size_t count) {
  return "Ménage fait : " + std::to_string(count) + (count >= 2 ? " sites" : " site");
}

}  // namespace vesk
