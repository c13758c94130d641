#include "import/import_apply.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "import/import_texts.h"
#include "vault/vault_texts.h"

namespace vesk {

namespace {

// The upsert of vault_add over a whole file at once: the same rule as
// upsert_entry (the first entry with the site and user; new ids past the
// largest), with the pairs looked up instead of scanned for every account.
class Upserter {
 public:
  explicit Upserter(std::vector<Entry>& entries) : entries_(entries) {
    at_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      at_.emplace(pair_hash(entries[i].site, entries[i].user.view()), i);
      largest_ = std::max(largest_, entries[i].id);
    }
  }

  UpsertResult upsert(const std::string& site, std::string_view user, std::string_view pass,
                      std::uint64_t now_us) {
    std::size_t h = pair_hash(site, user);
    if (Entry* e = find(h, site, user)) {
      if (e->pass.equals(pass)) return UpsertResult::Unchanged;
      e->pass.wipe();
      e->pass.append(pass);
      return UpsertResult::Updated;
    }
    Entry e;
    e.id = std::max(now_us, largest_ == UINT64_MAX ? largest_ : largest_ + 1);
    largest_ = std::max(largest_, e.id);
    e.site = site;
    e.user.append(user);
    e.pass.append(pass);
    at_.emplace(h, entries_.size());
    entries_.push_back(std::move(e));
    return UpsertResult::Added;
  }

 private:
  // The hash only narrows the search: the pair itself is compared, and no
  // copy of a user name is kept outside the entries.
  static std::size_t pair_hash(std::string_view site, std::string_view user) {
    std::size_t a = std::hash<std::string_view>{}(site);
    std::size_t b = std::hash<std::string_view>{}(user);
    return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
  }
  // The first entry with this site and user, as upsert_entry finds it.
  Entry* find(std::size_t h, std::string_view site, std::string_view user) {
    Entry* first = nullptr;
    auto [from, to] = at_.equal_range(h);
    for (auto it = from; it != to; ++it) {
      Entry& e = entries_[it->second];
      if (e.site == site && e.user.view() == user && (first == nullptr || &e < first)) first = &e;
    }
    return first;
  }

  std::vector<Entry>& entries_;
  std::unordered_multimap<std::size_t, std::size_t> at_;
  std::uint64_t largest_ = 0;
};

std::string plural(std::size_t n) { return n >= 2 ? "s" : ""; }

}  // namespace

Result<ImportCounts> import_accounts(VaultState& vault, const ImportRead& read, SecretStore* store,
                                     TimePoint now, std::uint64_t now_us) {
  if (read.accounts.empty()) return fail(std::string(import_text::kNothingFound));
  if (!vault.unlocked) return fail(std::string(vault_text::kLocked));
  ImportCounts counts;
  counts.ignored = read.ignored;
  // The accounts go into a copy: the vault's own list changes only with a
  // successful save.
  std::vector<Entry> next = vault.entries;
  {
    Upserter upserter(next);
    for (const ImportedAccount& a : read.accounts) {
      std::string site = normalize_site(a.site);
      switch (upserter.upsert(site, normalize_user(a.user), a.pass.view(), now_us)) {
        case UpsertResult::Added: ++counts.added; break;
        case UpsertResult::Updated: ++counts.updated; break;
        case UpsertResult::Unchanged: ++counts.same; break;
      }
      counts.sites.insert(std::move(site));
    }
  }
  vault.last_activity = now;
  if (counts.added + counts.updated == 0) return counts;
  std::swap(vault.entries, next);
  auto saved = save_vault(vault, store);
  if (!saved) {
    std::swap(vault.entries, next);  // `next` wipes the copy as it goes
    return fail(std::string(import_text::kNothingImported) + saved.error());
  }
  return counts;
}

std::string import_summary(const ImportCounts& c) {
  std::string s = std::to_string(c.added) + " mot" + plural(c.added) + " de passe importé" + plural(c.added);
  if (c.updated > 0) s += " · " + std::to_string(c.updated) + " mis à jour";
  if (c.same > 0) s += " · " + std::to_string(c.same) + " déjà là";
  if (c.ignored > 0) {
    std::string p = c.ignored == 1 ? "" : "s";
    s += " · " + std::to_string(c.ignored) + " ligne" + p + " ignorée" + p;
  }
  std::size_t sites = c.sites.size();
  s += ". Connexion gardée sur " + std::to_string(sites) + " site" + plural(sites) + ".";
  return s;
}

}  // namespace vesk
