#pragma once
// A folder tree made for one test and removed after it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace vesk::testing {

class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root = std::filesystem::temp_directory_path() /
           ("vesk-games-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // Writes a file (folders made), runnable when asked; returns its path.
  std::filesystem::path put(const std::string& rel, const std::string& text = "x", bool runnable = false) {
    std::filesystem::path p = root / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    if (runnable) ::chmod(p.c_str(), 0755);
    return p;
  }
  // Sets a file's last-write time `minutes` from now.
  static void age(const std::filesystem::path& p, int minutes) {
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now() +
                                            std::chrono::minutes(minutes));
  }

  std::filesystem::path root;
  static inline int counter = 0;
};

}  // namespace vesk::testing
