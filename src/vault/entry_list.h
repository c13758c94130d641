#pragma once
// The vault's plaintext: the entry list as compact JSON. It is written and
// read here, in wiped buffers of our own, so that no decrypted password ever
// passes through a general JSON library and its private copies.
#include <cstdint>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "vault/entry.h"
#include "vault/secret.h"

namespace vesk {

// [{"id":1,"site":"…","user":"…","pass":"…"},…] with no spaces; [] when empty.
Secret write_entry_list(const std::vector<Entry>& entries);

// Reads the entry list leniently: white space around, objects with their keys
// in any order and unknown keys skipped, or four-element arrays
// [id, site, user, pass]. Each of the four keys must appear exactly once and
// `id` must be a non-negative integer that fits 64 bits. Any error gives the
// vault's "unreadable" text; nothing read so far survives the failure.
Result<std::vector<Entry>> read_entry_list(std::string_view text);

// Appends `text` as a JSON string literal (quotes included), escaped as JSON
// requires. With for_script, also escapes '<', U+2028 and U+2029 so that the
// literal is safe inside any script text.
void append_json_string(Secret& out, std::string_view text, bool for_script = false);

}  // namespace vesk
