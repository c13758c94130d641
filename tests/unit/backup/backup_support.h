#pragma once
// Shared pieces of the backup tests: a temporary data folder, file helpers,
// and a small ZIP writer that can make the archives a crafted file would be
// (names twice, paths, wrong checksums), which no archive library writes.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "unit/extensions/test_support.h"

namespace vesk::test {

// Every regular file below dir, by relative path, with its bytes.
inline std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = get_file(e.path());
  return out;
}

inline std::uint32_t crc_of(const std::string& bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

struct RawEntry {
  std::string name;
  std::string bytes;
  bool bad_crc = false;
};

inline void le(std::string& out, std::uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// A stored (uncompressed) ZIP archive of exactly these entries, in order.
inline std::string raw_zip(const std::vector<RawEntry>& entries) {
  std::string out, central;
  for (const RawEntry& e : entries) {
    std::uint32_t crc = crc_of(e.bytes);
    if (e.bad_crc) crc ^= 0xdeadbeef;
    const std::uint64_t offset = out.size();
    le(out, 0x04034b50, 4); le(out, 20, 2); le(out, 0x0800, 2); le(out, 0, 2);
    le(out, 0, 2); le(out, 0x21, 2); le(out, crc, 4); le(out, e.bytes.size(), 4);
    le(out, e.bytes.size(), 4); le(out, e.name.size(), 2); le(out, 0, 2);
    out += e.name;
    out += e.bytes;
    le(central, 0x02014b50, 4); le(central, 20, 2); le(central, 20, 2); le(central, 0x0800, 2);
    le(central, 0, 2); le(central, 0, 2); le(central, 0x21, 2); le(central, crc, 4);
    le(central, e.bytes.size(), 4); le(central, e.bytes.size(), 4); le(central, e.name.size(), 2);
    le(central, 0, 2); le(central, 0, 2); le(central, 0, 2); le(central, 0, 2); le(central, 0, 4);
    le(central, offset, 4);
    central += e.name;
  }
  const std::uint64_t cd_at = out.size();
  out += central;
  le(out, 0x06054b50, 4); le(out, 0, 2); le(out, 0, 2); le(out, entries.size(), 2);
  le(out, entries.size(), 2); le(out, central.size(), 4); le(out, cd_at, 4); le(out, 0, 2);
  return out;
}

inline std::string manifest(bool vault, const std::string& exts = "[]", const std::string& app = "vesk") {
  return "{\"app\":\"" + app + "\",\"created\":1700000000,\"exts\":" + exts +
         ",\"format\":1,\"kind\":\"manuelle\",\"vault\":" + (vault ? "true" : "false") +
         ",\"version\":\"3.0.0\"}";
}

// Bytes that do not compress.
inline std::string noise(std::size_t size) {
  std::string out;
  std::mt19937 rng(7);
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<char>(rng()));
  return out;
}

// While it lives, writing a file past `bytes` fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_{};
  sighandler_t old_handler_ = nullptr;
};

// The first bytes of a vault file (version 2) as the vault writes them;
// with a seal, bound to the account whose key sealed it.
inline std::string vault_file_bytes(const std::string& seal = "") {
  std::string v = "VESKVLT2";
  v.push_back(seal.empty() ? 0 : 1);
  v += std::string(12 + 16 + 24, '\0');  // costs, salt, nonce
  le(v, seal.size(), 4);
  v += seal;
  v += std::string(48, 'c');  // the entries and their tag
  return v;
}

}  // namespace vesk::test

