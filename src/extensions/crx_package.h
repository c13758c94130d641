#pragma once
// Chrome extension packages: CRX3, the older CRX2, or a bare ZIP archive.
// Where the archive starts is read from the header; the signature check is
// separate because only packages fetched from the store must carry a valid
// one (packages the user loads on purpose may be unsigned).
#include <cstdint>
#include <string_view>

#include "util/result.h"

namespace vesk {

enum class PackageFormat { Zip, Crx2, Crx3 };

struct PackageLayout {
  PackageFormat format = PackageFormat::Zip;
  std::uint64_t zip_offset = 0;
  std::string_view crx3_header;  // the CrxFileHeader message (CRX3 only)
};

inline constexpr std::string_view kNotAChromeExtension = "ce n'est pas une extension Chrome valide";

// Finds the archive. Lengths are added up in 64 bits, so a crafted length can
// never wrap around the end-of-package check.
Result<PackageLayout> locate_zip(std::string_view package);

// A package from the store must be a CRX3 whose signature proofs (SHA-256
// with RSA or ECDSA) all verify, with at least one made by the key the
// extension id is derived from, and whose signed id is `expected_id`.
Result<void> verify_store_package(std::string_view package, std::string_view expected_id);

}  // namespace vesk
