/*
 * Keeps one storage area as a JSON object in memory, backed by a file when it has a path. Each
 * public method first calls read(), which loads the file once. Changes are built on a copy and go
 * through commit(), which checks quotas, writes the file and only then replaces the copy in
 * memory, so a refused change leaves both as they were.
 */
#include "extensions/extension_storage.h"

#include <string>
#include <system_error>
#include <vector>

#include "settings/settings_file.h"
#include "util/files.h"

namespace vesk {

namespace {

// A text gives one key, a list its text entries, an object its member names; null and other kinds
// give none, so callers that take null as "everything" test for it first.
std::vector<std::string> keys_of(const Json& k) {
  std::vector<std::string> out;
  if (k.is_string()) out.push_back(k.get<std::string>());
  if (k.is_array())
    for (const Json& v : k)
      if (v.is_string()) out.push_back(v.get<std::string>());
  if (k.is_object())
    for (auto i = k.begin(); i != k.end(); ++i) out.push_back(i.key());
  return out;
}

}  // namespace

// With "sync", "abc.json" becomes "abc.sync.json": the stem drops the last extension before the
// new ending is added.
fs::path extension_side_file(const fs::path& storage_file, std::string_view what) {
  fs::path f = storage_file;
  return f.replace_filename(storage_file.stem().string() + "." + std::string(what) + ".json");
}

// Key "ab" with the text value "x" counts 2 + 3 = 5, the quotes included. The replace handler
// keeps invalid UTF-8 from throwing.
std::size_t item_bytes(const std::string& key, const Json& value) {
  return key.size() + value.dump(-1, ' ', false, Json::error_handler_t::replace).size();
}

fs::path extension_storage_dir(const fs::path& data_root) { return data_root / "donnees-extensions"; }

fs::path extension_storage_file(const fs::path& data_root, std::string_view id) {
  return extension_storage_dir(data_root) / (std::string(id) + ".json");
}

void ExtensionStorage::read() {
  if (read_) return;
  // Set before the attempt, so a failed load is not retried and the area goes on as an empty
  // object.
  read_ = true;
  if (file_.empty()) return;
  // A file that cannot be read at all is moved aside by read_user_file; one
  // that reads but is not an object is copied aside before the next write
  // replaces it.
  UserFileBytes f = read_user_file(file_, kStorageQuota * 2);
  if (!f.bytes) return;
  auto parsed = parse_json(*f.bytes);
  if (parsed && parsed->is_object()) data_ = std::move(*parsed);
  else (void)keep_bad_copy(file_, *f.bytes);
}

Json ExtensionStorage::get(const Json& keys) {
  read();
  if (keys.is_null()) return data_;
  Json out = Json::object();
  // A key that is not stored is left out of the answer, unless the caller's object supplies a
  // default for it.
  for (const std::string& key : keys_of(keys))
    if (data_.contains(key)) out[key] = data_[key];
    else if (keys.is_object()) out[key] = keys[key];
  return out;
}

std::size_t ExtensionStorage::bytes_in_use(const Json& keys) {
  read();
  std::size_t total = 0;
  if (keys.is_null()) {
    for (auto i = data_.begin(); i != data_.end(); ++i) total += item_bytes(i.key(), *i);
    return total;
  }
  for (const std::string& key : keys_of(keys))
    if (data_.contains(key)) total += item_bytes(key, data_[key]);
  return total;
}

Result<Json> ExtensionStorage::set(const Json& items) {
  if (!items.is_object()) return fail("storage.set wants an object.");
  read();
  Json next = data_, changes = Json::object();
  for (auto i = items.begin(); i != items.end(); ++i) {
    // A limit of 0 is skipped, and an item of exactly the limit passes. Returning midway drops the
    // items already added, as they are only in the copy.
    if (quota_.per_item && item_bytes(i.key(), *i) > quota_.per_item)
      return fail("QUOTA_BYTES_PER_ITEM quota exceeded");
    Json change = {{"newValue", *i}};
    if (next.contains(i.key())) change["oldValue"] = next[i.key()];
    next[i.key()] = *i;
    changes[i.key()] = std::move(change);
  }
  return commit(std::move(next), std::move(changes), true);
}

Result<Json> ExtensionStorage::remove(const Json& keys) {
  read();
  Json next = data_, changes = Json::object();
  // A key named twice is already gone from the copy the second time, so its old value is reported
  // once.
  for (const std::string& key : keys_of(keys))
    if (next.contains(key)) {
      changes[key] = {{"oldValue", next[key]}};
      next.erase(key);
    }
  return commit(std::move(next), std::move(changes), false);
}

Result<Json> ExtensionStorage::clear() {
  read();
  Json every = data_;  // remove() replaces data_ while it reads the keys
  // Passes the whole object so that its member names serve as the keys; null would name none here.
  return remove(every);
}

// Only a write that adds is held to the quotas: removing always goes
// through, even from an area already past them.
Result<Json> ExtensionStorage::commit(Json next, Json changes, bool adds) {
  // Nothing changed, so the file is not rewritten.
  if (changes.empty()) return changes;
  if (adds) {
    // Counts the whole area as it would be after the change, so replacing a large value with a
    // smaller one frees its room.
    std::size_t total = 0;
    for (auto i = next.begin(); i != next.end(); ++i) total += item_bytes(i.key(), *i);
    if (quota_.bytes && total > quota_.bytes) return fail("QUOTA_BYTES quota exceeded");
    if (quota_.max_items && next.size() > quota_.max_items) return fail("MAX_ITEMS quota exceeded");
  }
  if (file_.empty()) {
    data_ = std::move(next);
    return changes;
  }
  std::string text = next.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (!write_file_atomic(file_, text)) return fail("Storage could not be written.");
  // Comes after the write, so a failed one leaves memory matching what was stored before.
  data_ = std::move(next);
  return changes;
}

}  // namespace vesk
