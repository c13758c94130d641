/*
 * Checks how a set of site origins is saved as a JSON array and read back. parse_cleanup turns any
 * text into the valid origins it holds and a flag for whether all of it was usable, and
 * cleanup_text goes the other way. read_cleanup_file adds a status and, when contents would be
 * lost, the path of a copy kept aside. Saving goes through a temporary file, so a save that fails
 * leaves the earlier record alone.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cleanup/cleanup_file.h"
#include "cleanup/origins.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class CleanupFile : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name give each test its own folder, so tests running in parallel
    // don't collide. A leftover folder of the same name is removed first.
    dir_ = fs::path(testing::TempDir()) / ("cleanup-" + std::to_string(::getpid()) + "-" +
                                           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  fs::path file() const { return dir_ / "a-nettoyer.json"; }
  // Writes directly, without save_cleanup_file, to plant contents a save would never produce. The
  // temporary stream closes at the end of the statement, so the bytes are on file before the next
  // read.
  void put(std::string_view text) { std::ofstream(file(), std::ios::binary) << text; }
  // The fallback differs from any text expected here, so a missing file can't pass for an empty
  // one.
  std::string text() const { return read_file(file()).value_or("<none>"); }
  fs::path dir_;
};

TEST_F(CleanupFile, WritesCompactSortedArrayThroughATemporaryFileAndReadsItBack) {
  const std::set<std::string> origins = {"https://b.example", "http://a.example:8080", "https://a.example"};
  ASSERT_TRUE(save_cleanup_file(file(), origins));
  EXPECT_EQ(text(), R"(["http://a.example:8080","https://a.example","https://b.example"])");
  EXPECT_FALSE(fs::exists(temp_path_for(file())));
  LoadedCleanup back = read_cleanup_file(file());
  EXPECT_EQ(back.status, LoadedCleanup::Status::Ok);
  EXPECT_EQ(back.origins, origins);
  EXPECT_TRUE(back.kept_aside.empty());

  ASSERT_TRUE(save_cleanup_file(file(), {}));
  // An empty set is written as "[]", not as an empty file, which would read back as Unusable.
  EXPECT_EQ(text(), "[]");
  EXPECT_EQ(read_cleanup_file(file()).status, LoadedCleanup::Status::Ok);
}

TEST_F(CleanupFile, MissingFileIsAnEmptyRecord) {
  LoadedCleanup got = read_cleanup_file(file());
  // A missing file has its own status, apart from one that exists but can't be used.
  EXPECT_EQ(got.status, LoadedCleanup::Status::Missing);
  EXPECT_TRUE(got.origins.empty());
}

// Any text gives the valid origins it holds, or none.
TEST(ParseCleanup, KeepsOnlyValidOrigins) {
  struct Case {
    const char* name;
    std::string text;
    // A well-formed array gives up its good elements even when others are bad, but a text cut
    // short or holding invalid UTF-8 gives none, not even the origins before the break.
    std::set<std::string> origins;
    // False as soon as anything had to be dropped. A repeated origin loses nothing, so it still
    // counts as complete.
    bool complete;
  } cases[] = {
      {"empty", "", {}, false},
      {"empty array", "[]", {}, true},
      {"truncated", R"(["https://a.example","https://b.ex)", {}, false},
      {"object", R"({"https://a.example":1})", {}, false},
      {"bare string", R"("https://a.example")", {}, false},
      {"non-strings dropped", R"(["https://a.example",1,null,true,{},["https://b.example"]])",
       {"https://a.example"}, false},
      {"nested too deep", R"([[["https://a.example"]]])", {}, false},
      {"duplicates merge", R"(["https://a.example","https://a.example"])", {"https://a.example"}, true},
      {"address with a path is no origin", R"(["https://a.example/x"])", {}, false},
      {"default port written is no origin", R"(["https://a.example:443"])", {}, false},
      {"upper case is no origin", R"(["HTTPS://A.EXAMPLE"])", {}, false},
      {"own pages dropped", R"(["http://vesk.localhost"])", {}, false},
      {"other schemes dropped", R"x(["file://","javascript:alert(1)","ftp://a.example"])x", {}, false},
      {"opaque origin dropped", R"(["null"])", {}, false},
      {"control bytes dropped", "[\"https://a.example\\u0000.evil\",\"https://a.example\\n\"]", {}, false},
      {"invalid UTF-8", "[\"https://\xff\xfe.example\",\"https://ok.example\"]", {}, false},
      {"an escaped path trick", R"(["https://a.example\/..\/etc"])", {}, false},
      {"port and IPv6 kept", R"(["http://[::1]:8080","https://10.0.0.1"])", {"http://[::1]:8080", "https://10.0.0.1"}, true},
      {"punycode kept", R"(["https://xn--bcher-kva.de"])", {"https://xn--bcher-kva.de"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParsedCleanup got = parse_cleanup(c.text);
    EXPECT_EQ(got.origins, c.origins);
    EXPECT_EQ(got.complete, c.complete);
  }
}

TEST(ParseCleanup, ReadsNoMoreThanTheCap) {
  std::string text = "[";
  // Has to stay above kMaxRecordedOrigins, or the cap is never reached.
  const std::size_t n = 100000;
  for (std::size_t i = 0; i < n; ++i) text += (i ? ",\"https://s" : "\"https://s") + std::to_string(i) + ".example\"";
  text += "]";
  ParsedCleanup got = parse_cleanup(text);
  EXPECT_EQ(got.origins.size(), kMaxRecordedOrigins);
  EXPECT_FALSE(got.complete);
  // The cap keeps the front of the array: the first origin is in, the last one is out, and the
  // result is marked incomplete.
  EXPECT_TRUE(got.origins.contains("https://s0.example"));
  EXPECT_FALSE(got.origins.contains("https://s" + std::to_string(n - 1) + ".example"));
}

TEST_F(CleanupFile, AFileThatCannotBeReadWholeIsKeptAsideBeforeTheNextSave) {
  // Cut off inside the last string, so it isn't valid JSON and even the sound first origin is not
  // used.
  const std::string broken = R"(["https://a.example",42,"https://b.ex)";
  put(broken);
  LoadedCleanup got = read_cleanup_file(file());
  EXPECT_EQ(got.status, LoadedCleanup::Status::Unusable);
  EXPECT_TRUE(got.origins.empty());
  ASSERT_FALSE(got.kept_aside.empty());
  // The copy holds the original bytes, not a cleaned-up version.
  EXPECT_EQ(read_file(got.kept_aside).value_or(""), broken);

  // Valid JSON with one wrong element: the status is Partial, the good origin is used, and a copy
  // is still kept because the 42 would be lost at the next save.
  put(R"(["https://a.example",42])");
  got = read_cleanup_file(file());
  EXPECT_EQ(got.status, LoadedCleanup::Status::Partial);
  EXPECT_EQ(got.origins, std::set<std::string>{"https://a.example"});
  EXPECT_FALSE(got.kept_aside.empty());

  // What this run records replaces it.
  ASSERT_TRUE(save_cleanup_file(file(), {"https://c.example"}));
  EXPECT_EQ(read_cleanup_file(file()).origins, std::set<std::string>{"https://c.example"});
}

TEST_F(CleanupFile, AnEmptyFileLeavesNoCopy) {
  put("");
  LoadedCleanup got = read_cleanup_file(file());
  EXPECT_EQ(got.status, LoadedCleanup::Status::Unusable);
  // There are no contents to preserve, so no copy is made although the status is Unusable.
  EXPECT_TRUE(got.kept_aside.empty());
}

TEST_F(CleanupFile, AFolderInItsPlaceIsMovedAside) {
  fs::create_directories(file());
  LoadedCleanup got = read_cleanup_file(file());
  EXPECT_EQ(got.status, LoadedCleanup::Status::Unusable);
  // A file can't be renamed over a folder, so the save below works only because the folder has
  // been moved away.
  EXPECT_FALSE(fs::exists(file()));
  ASSERT_TRUE(save_cleanup_file(file(), {"https://a.example"}));
  EXPECT_EQ(text(), R"(["https://a.example"])");
}

TEST_F(CleanupFile, AFileFarTooLargeIsNotRead) {
  {
    // Valid JSON padded with spaces to 21 bytes over kCleanupMaxBytes, so size is the only ground
    // for refusing it. The inner scope closes the stream before the read.
    std::ofstream out(file(), std::ios::binary);
    out << "[\"https://a.example\"" << std::string(kCleanupMaxBytes, ' ') << "]";
  }
  LoadedCleanup got = read_cleanup_file(file());
  EXPECT_EQ(got.status, LoadedCleanup::Status::Unusable);
  EXPECT_TRUE(got.origins.empty());
}

// The earlier in-place write lost the whole record when the program died
// mid-write; now a save that cannot finish leaves the previous file whole.
TEST_F(CleanupFile, AFailedSaveLeavesThePreviousRecord) {
  ASSERT_TRUE(save_cleanup_file(file(), {"https://a.example"}));
  fs::create_directories(temp_path_for(file()));  // the temporary name cannot be written
  EXPECT_FALSE(save_cleanup_file(file(), {"https://b.example"}));
  EXPECT_EQ(text(), R"(["https://a.example"])");
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// The fuzz target's seeds: each reads without trouble and saves back to a
// text that reads the same.
TEST(ParseCleanup, FuzzSeedsRoundTrip) {
  const std::filesystem::path corpus = std::filesystem::path(VESK_FUZZ_CORPUS) / "cleanup_load";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    std::optional<std::string> text = read_file(entry.path());
    ASSERT_TRUE(text) << entry.path();
    ParsedCleanup once = parse_cleanup(*text);
    // Only the second parse has to be complete: a seed may hold bad elements, but what was kept
    // from it must save and read back unchanged.
    ParsedCleanup again = parse_cleanup(cleanup_text(once.origins));
    EXPECT_TRUE(again.complete) << entry.path().filename();
    EXPECT_EQ(again.origins, once.origins) << entry.path().filename();
    ++inputs;
  }
  // Without a minimum count, an empty corpus folder would let the test pass with nothing checked.
  EXPECT_GE(inputs, 3) << "the corpus in " << corpus << " is missing";
}

}  // namespace
}  // namespace vesk
