// An extension's storage.local: what get answers, the changes each write
// reports, the quota, and a file that cannot be read back.
#include <gtest/gtest.h>

#include "extensions/extension_storage.h"
#include "test_support.h"
#include "util/files.h"

namespace vesk {
namespace {

using test::TempDir;

constexpr const char* kId = "abcdefghijklmnopabcdefghijklmnop";

TEST(ExtensionStorage, AnswersWhatWasKeptAndReportsEachChange) {
  TempDir dir;
  fs::path file = extension_storage_file(dir.path(), kId);
  EXPECT_EQ(file, dir.path() / "donnees-extensions" / (std::string(kId) + ".json"));
  ExtensionStorage store(file);
  auto set = store.set(Json::parse(R"({"a": 1, "b": {"x": [1, 2]}})"));
  ASSERT_TRUE(set) << set.error();
  EXPECT_EQ(*set, Json::parse(R"({"a": {"newValue": 1}, "b": {"newValue": {"x": [1, 2]}}})"));
  EXPECT_EQ(*store.set(Json::parse(R"({"a": 2})")), Json::parse(R"({"a": {"oldValue": 1, "newValue": 2}})"));

  struct Case {
    const char* keys;
    const char* answer;
  } cases[] = {
      {"null", R"({"a": 2, "b": {"x": [1, 2]}})"},
      {R"("a")", R"({"a": 2})"},
      {R"(["b", "none"])", R"({"b": {"x": [1, 2]}})"},
      {R"({"a": 0, "c": "default"})", R"({"a": 2, "c": "default"})"},
      {"5", "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(store.get(Json::parse(c.keys)), Json::parse(c.answer)) << c.keys;

  // Another run reads the file back.
  ExtensionStorage again(file);
  EXPECT_EQ(again.get(nullptr), Json::parse(R"({"a": 2, "b": {"x": [1, 2]}})"));
  EXPECT_EQ(*again.remove(Json::parse(R"(["a", "none"])")), Json::parse(R"({"a": {"oldValue": 2}})"));
  EXPECT_EQ(*again.remove("none"), Json::object());
  EXPECT_EQ(*again.clear(), Json::parse(R"({"b": {"oldValue": {"x": [1, 2]}}})"));
  EXPECT_EQ(ExtensionStorage(file).get(nullptr), Json::object());
  EXPECT_FALSE(again.set(Json::array()));
}

TEST(ExtensionStorage, NothingPastTheQuotaIsKept) {
  TempDir dir;
  fs::path file = extension_storage_file(dir.path(), kId);
  ExtensionStorage store(file);
  ASSERT_TRUE(store.set({{"small", "x"}}));
  auto big = store.set({{"big", std::string(kStorageQuota, 'x')}});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error(), "QUOTA_BYTES quota exceeded");
  EXPECT_EQ(store.get(nullptr), Json({{"small", "x"}}));
  EXPECT_EQ(ExtensionStorage(file).get(nullptr), Json({{"small", "x"}}));
}

// An extension writing in a loop: the changes are answered at once and go to
// the file in one save; a save that fails keeps them for the next.
TEST(ExtensionStorage, WrittenLaterABurstOfChangesGoesToTheFileInOneSave) {
  TempDir dir;
  fs::path file = extension_storage_file(dir.path(), kId);
  ExtensionStorage store(file);
  store.write_later();
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(store.set({{"n", i}}));
  EXPECT_EQ(store.get("n"), Json({{"n", 499}}));
  EXPECT_TRUE(store.unsaved());
  EXPECT_FALSE(fs::exists(file));
  // The folder cannot be made: nothing is lost, the save is tried again.
  fs::create_directories(dir.path());
  test::put_file(dir.path() / "donnees-extensions", "not a folder");
  EXPECT_FALSE(store.save());
  EXPECT_TRUE(store.unsaved());
  fs::remove(dir.path() / "donnees-extensions");
  ASSERT_TRUE(store.save());
  EXPECT_FALSE(store.unsaved());
  EXPECT_EQ(ExtensionStorage(file).get(nullptr), Json({{"n", 499}}));
  ASSERT_TRUE(store.save());  // nothing new: nothing to do
  // The quota still holds for a write kept in memory.
  EXPECT_FALSE(store.set({{"big", std::string(kStorageQuota, 'x')}}));
  EXPECT_FALSE(store.unsaved());
}

TEST(ExtensionStorage, AFileThatCannotBeReadIsKeptAsideBeforeTheNextWrite) {
  TempDir dir;
  fs::path file = extension_storage_file(dir.path(), kId);
  test::put_file(file, "{\"a\": 1,");  // cut short
  ExtensionStorage store(file);
  EXPECT_EQ(store.get(nullptr), Json::object());
  ASSERT_TRUE(store.set({{"b", 2}}));
  EXPECT_EQ(read_file(fs::path(file.string() + ".bad")), "{\"a\": 1,");
  EXPECT_EQ(ExtensionStorage(file).get(nullptr), Json({{"b", 2}}));

  // A folder in its place is moved aside whole.
  fs::path other = extension_storage_file(dir.path(), "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  fs::create_directories(other / "inside");
  ExtensionStorage odd(other);
  EXPECT_EQ(odd.get(nullptr), Json::object());
  ASSERT_TRUE(odd.set({{"c", 3}}));
  EXPECT_TRUE(fs::is_regular_file(other));
  EXPECT_TRUE(fs::is_directory(fs::path(other.string() + ".bad") / "inside"));
}

}  // namespace
}  // namespace vesk
