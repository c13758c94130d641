#include "extensions/extension_storage.h"

#include <string>
#include <system_error>
#include <vector>

#include "settings/settings_file.h"
#include "util/files.h"

namespace vesk {

namespace {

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

fs::path extension_storage_dir(const fs::path& data_root) { return data_root / "donnees-extensions"; }

fs::path extension_storage_file(const fs::path& data_root, std::string_view id) {
  return extension_storage_dir(data_root) / (std::string(id) + ".json");
}

void ExtensionStorage::read() {
  if (read_) return;
  read_ = true;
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
  for (const std::string& key : keys_of(keys))
    if (data_.contains(key)) out[key] = data_[key];
    else if (keys.is_object()) out[key] = keys[key];
  return out;
}

Result<Json> ExtensionStorage::set(const Json& items) {
  if (!items.is_object()) return fail("storage.set wants an object.");
  read();
  Json next = data_, changes = Json::object();
  for (auto i = items.begin(); i != items.end(); ++i) {
    Json change = {{"newValue", *i}};
    if (next.contains(i.key())) change["oldValue"] = next[i.key()];
    next[i.key()] = *i;
    changes[i.key()] = std::move(change);
  }
  return commit(std::move(next), std::move(changes));
}

Result<Json> ExtensionStorage::remove(const Json& keys) {
  read();
  Json next = data_, changes = Json::object();
  for (const std::string& key : keys_of(keys))
    if (next.contains(key)) {
      changes[key] = {{"oldValue", next[key]}};
      next.erase(key);
    }
  return commit(std::move(next), std::move(changes));
}

Result<Json> ExtensionStorage::clear() {
  read();
  Json every = data_;  // remove() replaces data_ while it reads the keys
  return remove(every);
}

Result<Json> ExtensionStorage::commit(Json next, Json changes) {
  if (changes.empty()) return changes;
  std::string text = next.dump(-1, ' ', false, Json::error_handler_t::replace);
  if (text.size() > kStorageQuota) return fail("QUOTA_BYTES quota exceeded");
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  if (!write_file_atomic(file_, text)) return fail("Storage could not be written.");
  data_ = std::move(next);
  return changes;
}

}  // namespace vesk
