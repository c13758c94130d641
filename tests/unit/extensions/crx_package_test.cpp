#include <gtest/gtest.h>

#include "extensions/crx_package.h"
#include "package_builder.h"

namespace vesk {

namespace {

using test::make_crx2;
using test::make_crx3;
using test::make_extension_zip;

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

const std::string& sample_zip() {
  static const std::string zip = make_extension_zip(R"({"name":"Sample","version":"1.0","manifest_version":3})");
  return zip;
}

}  // namespace

TEST(LocateZip, ReadsTheOffsetOfEachFormat) {
  const std::string zip = sample_zip();
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<std::uint64_t> offset;  // nothing: refused
  };
  const std::string padding(40, 'x');
  const Case cases[] = {
      {"bare zip", zip, 0},
      {"PK and a byte", std::string("PK\x03\x04\x00", 5), 0},
      {"four bytes", "PK\x03\x04", std::nullopt},
      {"empty", "", std::nullopt},
      {"crx3", "Cr24" + le32(3) + le32(40) + padding + zip, 52},
      {"crx3 header to the last byte", "Cr24" + le32(3) + le32(4) + "abcd" + "z", 16},
      {"crx3 header reaching the end", "Cr24" + le32(3) + le32(5) + "abcd", std::nullopt},
      {"crx3 header past the end", "Cr24" + le32(3) + le32(0x7fffffff) + zip, std::nullopt},
      {"crx2", "Cr24" + le32(2) + le32(10) + le32(30) + padding + zip, 56},
      // 16 + 0xfffffff0 + 0x20 wraps to 0x20 in 32 bits, which would lie
      // inside the package; added up in 64 bits it is far past the end.
      {"crx2 lengths that wrap in 32 bits", "Cr24" + le32(2) + le32(0xfffffff0u) + le32(0x20) + padding + zip,
       std::nullopt},
      {"crx version 4", "Cr24" + le32(4) + le32(0) + le32(0) + zip, std::nullopt},
      {"crx version 1", "Cr24" + le32(1) + le32(0) + le32(0) + zip, std::nullopt},
      {"wrong magic", "Cr25" + le32(3) + le32(0) + le32(0) + zip, std::nullopt},
      {"truncated crx header", "Cr24" + le32(3) + "ab", std::nullopt},
      {"text", "hello, world", std::nullopt},
  };
  for (const auto& c : cases) {
    auto layout = locate_zip(c.bytes);
    ASSERT_EQ(layout.has_value(), c.offset.has_value()) << c.name;
    if (layout) {
      EXPECT_EQ(layout->zip_offset, *c.offset) << c.name;
    } else {
      EXPECT_EQ(layout.error(), kNotAChromeExtension) << c.name;
    }
  }
}

TEST(VerifyStorePackage, AcceptsRsaAndEcdsaProofsForTheAskedId) {
  const auto& rsa = test::test_rsa_key();
  const auto& ec = test::test_ec_key();
  EXPECT_TRUE(verify_store_package(make_crx3(sample_zip(), rsa), rsa.extension_id()));
  EXPECT_TRUE(verify_store_package(make_crx3(sample_zip(), ec), ec.extension_id()));
  // The store adds its own proof beside the developer's: both are checked.
  std::string both = make_crx3(sample_zip(), test::Crx3Options{.keys = {&rsa, &ec}});
  EXPECT_TRUE(verify_store_package(both, rsa.extension_id()));
  auto layout = locate_zip(both);
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->format, PackageFormat::Crx3);
}

TEST(VerifyStorePackage, RefusesTamperedPackages) {
  const auto& rsa = test::test_rsa_key();
  const std::string id = rsa.extension_id();
  const std::string good = make_crx3(sample_zip(), rsa);
  ASSERT_TRUE(verify_store_package(good, id));

  // Any single flipped byte of the archive or of a signature is caught.
  const std::size_t archive_start = static_cast<std::size_t>(locate_zip(good)->zip_offset);
  for (std::size_t at : {archive_start, archive_start + 10, good.size() - 1}) {
    std::string bad = good;
    bad[at] ^= 0x01;
    EXPECT_EQ(verify_store_package(bad, id).error(), "paquet refusé : signature invalide") << at;
  }
  // The header ends with the signed id (22 bytes); the signature lies right
  // before it, the public key before that.
  for (std::size_t back : {30u, 200u, 400u}) {
    std::string bad = good;
    bad[archive_start - back] ^= 0x40;
    EXPECT_FALSE(verify_store_package(bad, id)) << back;
  }

  // Cut short: the last bytes of the archive are missing.
  EXPECT_FALSE(verify_store_package(good.substr(0, good.size() - 1), id));
}

TEST(VerifyStorePackage, RefusesAnotherExtensionOrAnUnprovenId) {
  const auto& rsa = test::test_rsa_key();
  const auto& other = test::other_rsa_key();
  const std::string good = make_crx3(sample_zip(), rsa);
  // A genuine package of another extension is not the one asked for.
  EXPECT_EQ(verify_store_package(good, other.extension_id()).error(),
            "paquet refusé : ce n'est pas l'extension demandée");
  // A package claiming the other extension's id, signed only with our key:
  // nobody holding that id's key signed it.
  std::string forged = make_crx3(
      sample_zip(), test::Crx3Options{.crx_id_bytes = test::id_bytes(other.extension_id()), .keys = {&rsa}});
  EXPECT_EQ(verify_store_package(forged, other.extension_id()).error(),
            "paquet refusé : aucune signature de l'extension elle-même");
}

TEST(VerifyStorePackage, RefusesOtherFormatsAndBrokenHeaders) {
  const std::string id = test::test_rsa_key().extension_id();
  const std::string not_crx3 = "paquet refusé : ce n'est pas un paquet CRX3 signé";
  EXPECT_EQ(verify_store_package(sample_zip(), id).error(), not_crx3);
  EXPECT_EQ(verify_store_package(make_crx2(sample_zip()), id).error(), not_crx3);
  EXPECT_EQ(verify_store_package("", id).error(), not_crx3);

  struct Case {
    std::string name;
    std::string header;
  };
  const Case cases[] = {
      {"no proofs, no signed data", ""},
      {"varint running off the end", "\x12\xff\xff"},
      {"length past the end", "\x12\x40xyz"},
      {"group wire type", "\x13"},
      {"signed data without an id", std::string("\x82\xf1\x04\x00", 4)},
      {"id of 15 bytes", std::string("\x82\xf1\x04\x11\x0a\x0f") + std::string(15, 'a')},
  };
  for (const auto& c : cases) {
    std::string package = "Cr24" + le32(3) + le32(static_cast<std::uint32_t>(c.header.size())) + c.header + sample_zip();
    EXPECT_FALSE(verify_store_package(package, id)) << c.name;
  }
}

}  // namespace vesk
