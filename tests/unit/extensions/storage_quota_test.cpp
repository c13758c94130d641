// storage.sync and storage.session: the quotas of each area counted as
// Chrome counts them, a write past one keeping nothing, and what
// getBytesInUse answers.
#include <gtest/gtest.h>

#include "extensions/extension_storage.h"
#include "test_support.h"

namespace vesk {
namespace {

using test::TempDir;

TEST(StorageQuota, AWritePastAnyLimitKeepsNothingOfIt) {
  struct Case {
    const char* name;
    StorageQuota quota;
    Json before;  // items set first (must pass)
    Json write;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"an item at the per-item limit", kSyncQuota, Json::object(), {{"k", std::string(8192 - 1 - 2, 'x')}}, nullptr},
      {"an item one byte past it", kSyncQuota, Json::object(), {{"k", std::string(8192 - 2, 'x')}},
       "QUOTA_BYTES_PER_ITEM quota exceeded"},
      {"the key counts too", kSyncQuota, Json::object(), {{std::string(8190, 'k'), "ab"}},
       "QUOTA_BYTES_PER_ITEM quota exceeded"},
      {"the whole area past its total", kSyncQuota, [] {
         Json j = Json::object();
         for (int i = 0; i < 12; ++i) j["k" + std::to_string(i)] = std::string(8000, 'x');
         return j;
       }(), {{"last", std::string(8000, 'x')}}, "QUOTA_BYTES quota exceeded"},
      {"item 513", kSyncQuota, [] {
         Json j = Json::object();
         for (int i = 0; i < 512; ++i) j["k" + std::to_string(i)] = i;
         return j;
       }(), {{"one-more", 1}}, "MAX_ITEMS quota exceeded"},
      {"replacing item 512 is no new item", kSyncQuota, [] {
         Json j = Json::object();
         for (int i = 0; i < 512; ++i) j["k" + std::to_string(i)] = i;
         return j;
       }(), {{"k7", "seven"}}, nullptr},
      {"session takes a large item", kSessionQuota, Json::object(), {{"big", std::string(1 << 20, 'x')}}, nullptr},
      {"session past 10 MiB", kSessionQuota, Json::object(), {{"big", std::string(kSessionQuota.bytes, 'x')}},
       "QUOTA_BYTES quota exceeded"},
  };
  for (const Case& c : cases) {
    ExtensionStorage store(fs::path(), c.quota);  // in memory
    ASSERT_TRUE(store.set(c.before)) << c.name;
    Json kept = store.get(nullptr);
    // One good item beside the bad one: nothing of the call is kept.
    Json write = c.write;
    if (c.error) write["beside"] = 1;
    auto r = store.set(write);
    if (!c.error) {
      EXPECT_TRUE(r) << c.name << ": " << r.error();
      continue;
    }
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    EXPECT_EQ(store.get(nullptr), kept) << c.name;
  }
}

TEST(StorageQuota, BytesInUseCountKeysAndJsonValues) {
  ExtensionStorage store(fs::path(), kSyncQuota);
  ASSERT_TRUE(store.set(Json::parse(R"({"a": 1, "bb": "xy", "c": [1, 2]})")));
  struct Case {
    const char* keys;
    std::size_t bytes;
  } cases[] = {
      {"null", (1 + 1) + (2 + 4) + (1 + 5)},
      {R"("bb")", 6},
      {R"(["a", "c", "none"])", 2 + 6},
      {"[]", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(store.bytes_in_use(Json::parse(c.keys)), c.bytes) << c.keys;
}

TEST(StorageQuota, SyncKeepsItsOwnFileSessionNone) {
  TempDir dir;
  fs::path local = extension_storage_file(dir.path(), "abcdefghijklmnopabcdefghijklmnop");
  fs::path sync = extension_side_file(local, "sync");
  EXPECT_EQ(sync.filename(), "abcdefghijklmnopabcdefghijklmnop.sync.json");
  EXPECT_EQ(sync.parent_path(), local.parent_path());
  ASSERT_TRUE(ExtensionStorage(sync, kSyncQuota).set({{"kept", true}}));
  EXPECT_EQ(ExtensionStorage(sync, kSyncQuota).get(nullptr), Json({{"kept", true}}));
  EXPECT_FALSE(fs::exists(local));

  ExtensionStorage session(fs::path(), kSessionQuota);
  ASSERT_TRUE(session.set({{"gone", true}}));
  EXPECT_EQ(session.get("gone"), Json({{"gone", true}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "donnees-extensions"), fs::directory_iterator()), 1);
}

TEST(StorageQuota, RemovingGoesThroughEvenPastTheQuota) {
  TempDir dir;
  fs::path file = dir.path() / "x.json";
  test::put_file(file, R"({"a": ")" + std::string(200, 'x') + R"(", "b": 1})");
  ExtensionStorage store(file, StorageQuota{100, 0, 0});  // already past it
  EXPECT_FALSE(store.set({{"c", 1}}));
  auto removed = store.remove("a");
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_EQ(store.get(nullptr), Json({{"b", 1}}));
}

}  // namespace
}  // namespace vesk
