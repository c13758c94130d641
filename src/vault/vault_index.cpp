/*
 * Keeps a set of salted hashes that answers whether a site or a login is saved without opening the
 * vault. compute_index hashes the entries, rebuild_index stores the set in memory and on disk, and
 * read_index loads it back. site_known and pair_known hash the question the same way and look it
 * up. Building and asking must use the same salt, so a new salt calls for a rebuild.
 */
#include "vault/vault_index.h"

#include <sodium.h>

#include "util/files.h"
#include "util/json.h"

namespace vesk {

namespace {

// The index of a large vault is well under a megabyte; more is not ours.
constexpr std::size_t kMaxIndexFile = std::size_t(64) << 20;

// SHA-256 already fed with the salt; copies of it hash each string, so the
// salt is absorbed once for a whole index.
struct Hasher {
  crypto_hash_sha256_state st;
  explicit Hasher(const Salt& salt) {
    crypto_init();
    crypto_hash_sha256_init(&st);
    add(salt.data(), salt.size());
  }
  // Copying forks the hash: the copy goes on from the salted state while the original stays ready
  // for the next string.
  Hasher(const Hasher&) = default;
  ~Hasher() { wipe_bytes(&st, sizeof st); }
  void add(const void* p, std::size_t n) {
    crypto_hash_sha256_update(&st, static_cast<const unsigned char*>(p), n);
  }
  void add(std::string_view s) { add(s.data(), s.size()); }
  // Finalising uses up the state, so nothing may be added afterwards; the callers work on a copy
  // for this reason.
  std::string hex() {
    std::array<std::uint8_t, 32> out{};
    crypto_hash_sha256_final(&st, out.data());
    return to_hex(out);
  }
};

std::string site_hash_from(const Hasher& salted, std::string_view site) {
  Hasher h = salted;
  h.add(site);
  return h.hex();
}

std::string pair_hash_from(const Hasher& salted, std::string_view site, std::string_view user) {
  // Sets pair hashes apart from site hashes, as both kinds share one set.
  static constexpr unsigned char kPrefix[2] = {0x75, 0x00};
  static constexpr unsigned char kZero = 0;
  Hasher h = salted;
  h.add(kPrefix, sizeof kPrefix);
  h.add(site);
  // Without the zero, site "ab" with user "c" would hash the same as site "a" with user "bc".
  h.add(&kZero, 1);
  h.add(user);
  return h.hex();
}

}  // namespace

fs::path index_path(const fs::path& vault_path) {
  fs::path p = vault_path;
  p.replace_extension("idx");
  return p;
}

std::string site_hash(const Salt& salt, std::string_view site) {
  return site_hash_from(Hasher(salt), site);
}

std::string pair_hash(const Salt& salt, std::string_view site, std::string_view user) {
  return pair_hash_from(Hasher(salt), site, user);
}

VaultIndex compute_index(const std::vector<Entry>& entries, const Salt& salt) {
  Hasher salted(salt);
  VaultIndex out;
  // Two hashes per entry is the upper bound; entries on the same site share one site hash.
  out.reserve(entries.size() * 2);
  for (const auto& e : entries) {
    out.insert(site_hash_from(salted, e.site));
    out.insert(pair_hash_from(salted, e.site, e.user.view()));
  }
  return out;
}

VaultIndex read_index(const fs::path& vault_path) {
  auto text = read_file(index_path(vault_path), kMaxIndexFile);
  if (!text) return {};
  auto json = parse_json(*text);
  if (!json || !json->is_array()) return {};
  VaultIndex out;
  for (const auto& v : *json) {
    // One element of another type discards the whole set rather than keeping part of it.
    if (!v.is_string()) return {};
    out.insert(v.get<std::string>());
  }
  return out;
}

void rebuild_index(VaultIndex& index, const fs::path& vault_path,
                   const std::vector<Entry>& entries, const Salt& salt) {
  VaultIndex fresh = compute_index(entries, salt);
  // Most rebuilds after a save that changed no site or user end here, without a write. The
  // comparison ignores order, which an unordered set does not fix.
  if (fresh == index) return;
  index = std::move(fresh);
  std::string text = "[";
  // 64 hex digits, two quotes and a comma make 67 bytes per hash, plus the two brackets. Hex needs
  // no JSON escaping, so the text is joined by hand.
  text.reserve(index.size() * 67 + 2);
  for (const auto& h : index) {
    if (text.size() > 1) text += ',';
    text += '"';
    text += h;
    text += '"';
  }
  text += ']';
  (void)write_file_atomic(index_path(vault_path), text);
}

bool site_known(const VaultIndex& index, const Salt& salt, std::string_view site) {
  // compute_index hashes the stored forms as they are, so a question must be normalised first or
  // it would miss.
  return index.contains(site_hash(salt, normalize_site(site)));
}

bool pair_known(const VaultIndex& index, const Salt& salt, std::string_view site,
                std::string_view user) {
  return index.contains(pair_hash(salt, normalize_site(site), normalize_user(user)));
}

}  // namespace vesk
