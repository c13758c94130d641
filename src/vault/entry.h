#pragma once
// One saved login, and how its site and user name are normalised before they
// are stored, compared or hashed into the index.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vault/secret.h"

namespace vesk {

struct Entry {
  std::uint64_t id = 0;
  std::string site;  // trimmed, ASCII lower case; not a secret
  Secret user;       // trimmed; may be empty
  Secret pass;       // as typed; never empty when added by the user
};

// Strips Unicode white space at both ends (the same set a page's trim() knows).
std::string_view trim_text(std::string_view text);
// The stored form of a site: trimmed and ASCII-lower-cased.
std::string normalize_site(std::string_view site);
// The stored form of a user name: trimmed.
inline std::string_view normalize_user(std::string_view user) { return trim_text(user); }

// The first entry with this id, or null.
const Entry* find_entry(const std::vector<Entry>& entries, std::uint64_t id);

}  // namespace vesk
