#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cleanup/start_wipe.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(StartWipe, RemovesThePageCacheAndNothingElse) {
  const fs::path root = fs::path(testing::TempDir()) / ("wipe-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path web = root / "web";
  const fs::path outside = root / "outside";
  for (const fs::path& d : {web / "cache/WebKitCache/Version 17/Records", web / "cache/CacheStorage",
                            web / "cache/HSTS", web / "data/storage", outside})
    fs::create_directories(d);
  std::ofstream(web / "cache/WebKitCache/Version 17/salt") << "x";
  std::ofstream(web / "cookies.sqlite") << "x";
  std::ofstream(outside / "keep.txt") << "x";

  EXPECT_EQ(wipe_at_start(web), 1u);
  EXPECT_FALSE(fs::exists(web / "cache/WebKitCache"));
  for (const fs::path& p : {web / "cache/CacheStorage", web / "cache/HSTS", web / "data/storage",
                            web / "cookies.sqlite"})
    EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(wipe_at_start(web), 0u);  // nothing left: no error

  // A link in the cache's place goes; what it points to stays.
  fs::create_directory_symlink(outside, web / "cache/WebKitCache");
  EXPECT_EQ(wipe_at_start(web), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(web / "cache/WebKitCache")));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));

  EXPECT_EQ(wipe_at_start(root / "missing"), 0u);
  fs::remove_all(root);
}

}  // namespace
}  // namespace vesk
