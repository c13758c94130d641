#pragma once
// Reading ZIP archives from outside (backups, extension packages): opening
// one with the consistency checks of its central directory, and reading an
// entry chunk by chunk with a cap on its size, so that a crafted archive
// cannot make us fill memory or disk.
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "util/result.h"

namespace vesk {

struct ZipDiscard {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// Opened read-only; nothing when the file is not a readable ZIP archive.
ZipPtr open_zip_file(const std::filesystem::path& archive);

// An archive in memory (the bytes outlive the archive), opened without the
// strict check of local headers (packages written as a stream pass); the
// archive library's error text when they are not a readable ZIP archive.
Result<ZipPtr> open_zip_bytes(std::string_view bytes);

// Receives each chunk of an entry as it is read; an error stops the read.
using ZipSink = std::function<Result<void>(const char* bytes, std::size_t size)>;

// Reads the entry to its end into sink. A CRC-32 mismatch or a read error
// gives the archive library's text; more than max_bytes gives kZipTooLarge.
Result<void> stream_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes, const ZipSink& sink);
inline constexpr char kZipTooLarge[] = "entrée trop grosse";

// The entry's bytes, with the checks of stream_zip_entry.
Result<std::string> read_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes);

// The first max_bytes of the entry (all of it when shorter), for a look at
// a header: the entry's checksum is not checked on a part.
Result<std::string> read_zip_prefix(zip_t* zip, zip_uint64_t index, std::size_t max_bytes);

// Streams the entry into a new file at target (created, never replacing
// one, never through a link), flushed to disk; the checks of
// stream_zip_entry. A failed copy leaves no file behind.
Result<void> copy_zip_entry(zip_t* zip, zip_uint64_t index, std::uint64_t max_bytes,
                            const std::filesystem::path& target);

}  // namespace vesk
