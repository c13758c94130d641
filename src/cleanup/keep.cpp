/*
 * Turns a keep request into a decision without touching the kept set; apply_keep alone changes it.
 * decide_keep takes the typed text, or the shown page's site when nothing was typed, looks first
 * for a listed entry to let go, and only then applies keepable_site.
 */
#include "cleanup/keep.h"

#include "cleanup/cleanup_texts.h"
#include "cleanup/origins.h"
#include "util/site.h"
#include "util/white_space.h"

namespace vesk {

namespace {

KeepDecision flip(std::string site, std::optional<bool> on, const std::set<std::string>& kept) {
  // Read before site is moved from. Without an explicit on, a listed site gives false and an
  // unlisted one true.
  const bool keep = on.value_or(!kept.contains(site));
  return KeepChange{std::move(site), keep};
}

}  // namespace

std::optional<std::string> keepable_site(std::string_view text) {
  if (text.size() > kMaxKeepText) return std::nullopt;
  text = trim_white_space(text);
  if (text.empty()) return std::nullopt;
  auto site = site_from_text(text);
  if (!site || site->empty() || is_ip_site(*site)) return std::nullopt;
  // site_from_text falls back to the whole host when there is no
  // registrable domain; a keepable site is one (an unlisted ending counts as
  // a suffix, as the list's default rule says).
  if (registrable_domain(*site) != *site) return std::nullopt;
  return site;
}

KeepDecision decide_keep(std::optional<std::string_view> typed, std::string_view tab_url,
                         std::optional<bool> on, const std::set<std::string>& kept) {
  if (!typed) {
    std::string site = site_of_address(tab_url);
    if (site.empty()) return KeepNothing{};
    // Comes before the keepable_site check, which would refuse a listed IP address and leave it
    // impossible to remove from its own page.
    if (kept.contains(site) && on != true) return KeepChange{std::move(site), false};
    if (!keepable_site(site)) return KeepRefused{std::string(kKeepBadSite)};
    return flip(std::move(site), on, kept);
  }
  if (typed->size() <= kMaxKeepText && on != true) {
    std::string listed(trim_white_space(*typed));
    if (kept.contains(listed)) return KeepChange{std::move(listed), false};
  }
  auto site = keepable_site(*typed);
  if (!site) return KeepRefused{std::string(kKeepBadSite)};
  return flip(std::move(*site), on, kept);
}

bool apply_keep(std::set<std::string>& kept, const KeepChange& change) {
  if (change.keep) return kept.insert(change.site).second;
  return kept.erase(change.site) > 0;
}

}  // namespace vesk
