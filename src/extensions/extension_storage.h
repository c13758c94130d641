#pragma once
// An extension's storage areas: storage.local and storage.sync each one JSON
// object per extension in the data folder ("donnees-extensions/<id>.json",
// "<id>.sync.json"), read at their first use and written whole after each
// change; storage.session only in memory. Each area has its quotas, counted
// as Chrome counts them (a key's length plus its value's JSON); a write past
// any of them keeps nothing of it. A file that cannot be read back whole is
// kept aside before anything replaces it.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

namespace fs = std::filesystem;

// What storage.local holds at most, as the API promises its callers.
inline constexpr std::size_t kStorageQuota = 10485760;

// An area's limits; 0: none.
struct StorageQuota {
  std::size_t bytes = 0;
  std::size_t per_item = 0;
  std::size_t max_items = 0;
};
inline constexpr StorageQuota kLocalQuota{kStorageQuota, 0, 0};
inline constexpr StorageQuota kSyncQuota{102400, 8192, 512};
inline constexpr StorageQuota kSessionQuota{10485760, 0, 0};

// The folder of every extension's stored data, and one extension's file.
fs::path extension_storage_dir(const fs::path& data_root);
fs::path extension_storage_file(const fs::path& data_root, std::string_view id);
// Another file of the extension's beside its storage.local file
// ("<id>.json" -> "<id>.<what>.json"): its storage.sync, its install record.
fs::path extension_side_file(const fs::path& storage_file, std::string_view what);

// What one item counts for: its key and its value as JSON.
std::size_t item_bytes(const std::string& key, const Json& value);

class ExtensionStorage {
 public:
  // An empty file: kept in memory only.
  explicit ExtensionStorage(fs::path file, StorageQuota quota = kLocalQuota)
      : file_(std::move(file)), quota_(quota) {}

  // The answer of `get`: everything for null, the keys named by a text or a
  // list of texts, or an object's keys with its values as defaults.
  Json get(const Json& keys);
  // Each returns the changes made ({key: {oldValue, newValue}}, only what was
  // there before or is there now), or why nothing was kept (over the quota,
  // the file could not be written).
  Result<Json> set(const Json& items);
  Result<Json> remove(const Json& keys);
  Result<Json> clear();
  // The bytes the items hold: all for null, else the keys named as for get.
  std::size_t bytes_in_use(const Json& keys);

 private:
  void read();
  Result<Json> commit(Json next, Json changes, bool adds);

  fs::path file_;
  StorageQuota quota_;
  Json data_ = Json::object();
  bool read_ = false;
};

}  // namespace vesk
