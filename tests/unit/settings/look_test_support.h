/*
 * Gives each test a data folder of its own: SetUp creates it, put and has work on names inside it,
 * and TearDown deletes it with whatever is left.
 */
#pragma once
// A fresh data folder per test, removed afterwards.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "settings/settings_file.h"
#include "util/files.h"

namespace vesk {

// Failures show settings as their file text.
inline void PrintTo(const Settings& s, std::ostream* os) { *os << settings_text(s); }

class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vesk-settings-XXXXXX").string();
    // mkdtemp replaces the X characters in tmpl itself, so dir can only be set afterwards.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    // A test may have taken away the owner's rights, which would make the removal fail.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir, ec);
  }
  void put(const std::string& name, const std::string& bytes = "x") {
    ASSERT_TRUE(write_file_atomic(dir / name, bytes).has_value()) << name;
  }
  bool has(const std::string& name) const {
    std::error_code ec;
    // The link itself is examined, so a dangling one counts as present.
    return std::filesystem::exists(std::filesystem::symlink_status(dir / name, ec));
  }

  std::filesystem::path dir;
};

}  // namespace vesk
