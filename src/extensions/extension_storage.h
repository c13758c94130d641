#pragma once
// An extension's storage.local: one JSON object per extension in the data
// folder ("donnees-extensions/<id>.json"), read at its first use and written
// whole after each change, QUOTA_BYTES at most. A file that cannot be read
// back whole is kept aside before anything replaces it.
#include <cstddef>
#include <filesystem>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

// What storage.local holds at most, as the API promises its callers.
inline constexpr std::size_t kStorageQuota = 10485760;

// The folder of every extension's stored data, and one extension's file.
fs::path extension_storage_dir(const fs::path& data_root);
fs::path extension_storage_file(const fs::path& data_root, std::string_view id);

class ExtensionStorage {
 public:
  explicit ExtensionStorage(fs::path file) : file_(std::move(file)) {}

  // The answer of `get`: everything for null, the keys named by a text or a
  // list of texts, or an object's keys with its values as defaults.
  Json get(const Json& keys);
  // Each returns the changes made ({key: {oldValue, newValue}}, only what was
  // there before or is there now), or why nothing was kept (over the quota,
  // the file could not be written).
  Result<Json> set(const Json& items);
  Result<Json> remove(const Json& keys);
  Result<Json> clear();

 private:
  void read();
  Result<Json> commit(Json next, Json changes);

  fs::path file_;
  Json data_ = Json::object();
  bool read_ = false;
};

}  // namespace vesk
