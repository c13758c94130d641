#pragma once
// Reading backup archives: opening one, and reading an entry whole with a
// cap on its size (a crafted archive cannot make us fill memory or disk).
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "util/result.h"

namespace vesk {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// Opened read-only with the consistency checks of the central directory;
// nothing when the file is not a readable ZIP archive.
ZipPtr open_zip_read(const std::filesystem::path& archive);

// The entry's bytes, read to its end: a CRC-32 mismatch, more bytes than
// max_bytes, or a read error gives an error.
Result<std::string> read_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes);

// Streams the entry into a new file at target (created, never replacing
// one), flushed to disk; same checks as read_zip_entry. A failed copy
// leaves no file behind.
Result<void> copy_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes,
                            const std::filesystem::path& target);

}  // namespace vesk
