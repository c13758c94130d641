#pragma once
// Reading the accounts of an exported file: a CSV export of a browser or a
// password manager, or a plain text file (one account per line, or blocks of
// "key: value" lines).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vault/secret.h"

namespace vesk {

struct ImportedAccount {
  std::string site;  // a site key, as vault_add reduces a typed site
  std::string user;  // trimmed; may be empty
  Secret pass;       // never empty
};

struct ImportRead {
  std::vector<ImportedAccount> accounts;  // in file order
  std::size_t ignored = 0;                // rows or lines that held no usable account
};

// The CSV reading when the file has a header with a password column and a
// site or title column, else the text reading. UTF-8 text (decode_import_bytes).
ImportRead read_import(std::string_view text);

// The parts, for tests and tools.
// A column name as compared: trimmed, quotation marks off both ends,
// lower-cased, "_" read as a space.
std::string normalize_column(std::string_view name);
// The separator the first non-blank line asks for: ',', ';' or '\t'.
char csv_separator(std::string_view text);
// The rows of a CSV text (rows whose fields are all blank left out).
std::vector<std::vector<std::string>> csv_rows(std::string_view text, char sep);
// Whether a field of a text line looks like a site rather than a user name
// or a password.
bool looks_like_site(std::string_view field);

}  // namespace vesk
