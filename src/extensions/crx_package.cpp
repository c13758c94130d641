/*
 * Finds where the ZIP archive starts inside an extension package and, for store packages, checks
 * who signed it. verify_store_package drives the rest: locate_zip splits the package,
 * read_crx3_header takes the proofs and the signed id from the header, sha256 hashes the signed
 * message once, and proof_verifies checks each proof against that digest. The parsed structures
 * are views into the caller's package, whose bytes must stay alive meanwhile. A package passes
 * only when every proof verifies, one key hashes to the signed id, and that id is the expected
 * one.
 */
#include "extensions/crx_package.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <memory>
#include <vector>

#include "extensions/extension_id.h"
#include "extensions/protobuf_reader.h"

namespace vesk {

namespace {

// Reads four bytes, lowest first: 44 02 00 00 gives 0x244, or 580. The cast through unsigned char
// keeps bytes of 0x80 and above from being sign-extended. The caller must make sure that four
// bytes exist from `at` on.
std::uint32_t le32(std::string_view b, std::size_t at) {
  auto u = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + k])); };
  return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

// Field numbers of the CrxFileHeader, AsymmetricKeyProof and SignedData messages.
constexpr std::uint64_t kRsaProofs = 2;
constexpr std::uint64_t kEcdsaProofs = 3;
constexpr std::uint64_t kSignedHeaderData = 10000;
constexpr std::uint64_t kProofPublicKey = 1;
constexpr std::uint64_t kProofSignature = 2;
constexpr std::uint64_t kSignedCrxId = 1;

// A store package carries the developer's proof and the store's own; a few
// more are tolerated, but not so many that checking them costs real time.
constexpr std::size_t kMaxProofs = 16;

// The explicit length of 16 keeps the closing NUL, which is part of the signed text; built from
// the literal alone, the view would stop after 15 characters.
constexpr std::string_view kSignatureContext{"CRX3 SignedData\0", 16};

struct Proof {
  bool ecdsa = false;
  std::string_view public_key;
  std::string_view signature;
};

struct Crx3Header {
  std::vector<Proof> proofs;
  std::string_view signed_data;
  std::string_view crx_id;
};

const std::string kRefusedNotCrx3 = "paquet refusé : ce n'est pas un paquet CRX3 signé";
const std::string kRefusedHeader = "paquet refusé : en-tête CRX3 illisible";
const std::string kRefusedSignature = "paquet refusé : signature invalide";
const std::string kRefusedNoOwnerProof = "paquet refusé : aucune signature de l'extension elle-même";
const std::string kRefusedWrongId = "paquet refusé : ce n'est pas l'extension demandée";

// Proof and signed-data fields must be length-delimited (wire type 2). Proofs of both kinds share
// one list and one limit, so a 17th is refused. An empty list passes here and is refused by
// verify_store_package.
Result<Crx3Header> read_crx3_header(std::string_view header) {
  Crx3Header out;
  ProtoReader reader(header);
  bool have_signed_data = false;
  while (auto field = reader.next()) {
    if (field->number == kRsaProofs || field->number == kEcdsaProofs) {
      if (field->wire_type != 2) return fail(kRefusedHeader);
      Proof proof;
      proof.ecdsa = field->number == kEcdsaProofs;
      ProtoReader inner(field->bytes);
      while (auto f = inner.next()) {
        if (f->wire_type != 2) continue;
        if (f->number == kProofPublicKey) proof.public_key = f->bytes;
        if (f->number == kProofSignature) proof.signature = f->bytes;
      }
      if (inner.failed()) return fail(kRefusedHeader);
      out.proofs.push_back(proof);
      if (out.proofs.size() > kMaxProofs) return fail(kRefusedHeader);
    } else if (field->number == kSignedHeaderData) {
      // Signed data may appear only once, so there is no doubt about which copy the signatures
      // cover.
      if (field->wire_type != 2 || have_signed_data) return fail(kRefusedHeader);
      have_signed_data = true;
      out.signed_data = field->bytes;
    }
  }
  // The loop also ends on malformed input, so failed() has to be asked before the result is used.
  if (reader.failed()) return fail(kRefusedHeader);
  ProtoReader signed_reader(out.signed_data);
  while (auto f = signed_reader.next())
    if (f->number == kSignedCrxId && f->wire_type == 2) out.crx_id = f->bytes;
  // Without signed data the id stays empty, so a header lacking it is refused here too.
  if (signed_reader.failed() || out.crx_id.size() != 16) return fail(kRefusedHeader);
  return out;
}

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

using Digest = std::array<unsigned char, 32>;

bool sha256(std::initializer_list<std::string_view> parts, Digest& out) {
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
  for (auto p : parts)
    if (EVP_DigestUpdate(ctx.get(), p.data(), p.size()) != 1) return false;
  unsigned int len = 0;
  return EVP_DigestFinal_ex(ctx.get(), out.data(), &len) == 1 && len == out.size();
}

// The message is hashed once; each proof's signature is checked against that
// digest, so extra proofs cost a signature check, not another pass over the
// archive.
bool proof_verifies(const Proof& proof, const Digest& message_digest) {
  const auto* p = reinterpret_cast<const unsigned char*>(proof.public_key.data());
  const unsigned char* end = p + proof.public_key.size();
  std::unique_ptr<EVP_PKEY, PkeyFree> key(
      d2i_PUBKEY(nullptr, &p, static_cast<long>(proof.public_key.size())));
  // d2i_PUBKEY moves p past what it parsed, so p != end means that bytes follow the key. Those are
  // refused because the owner check hashes the whole field.
  if (!key || p != end) return false;
  int type = EVP_PKEY_get_base_id(key.get());
  if (type != (proof.ecdsa ? EVP_PKEY_EC : EVP_PKEY_RSA)) return false;
  std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
  if (!ctx || EVP_PKEY_verify_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_signature_md(ctx.get(), EVP_sha256()) != 1)
    return false;
  if (!proof.ecdsa && EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) != 1) return false;
  // EVP_PKEY_verify returns 0 for a wrong signature and can return a negative value for other
  // errors, so only 1 counts as success.
  return EVP_PKEY_verify(ctx.get(), reinterpret_cast<const unsigned char*>(proof.signature.data()),
                         proof.signature.size(), message_digest.data(), message_digest.size()) == 1;
}

}  // namespace

Result<PackageLayout> locate_zip(std::string_view package) {
  if (package.size() <= 4) return fail(std::string(kNotAChromeExtension));
  if (package.starts_with("PK")) return PackageLayout{PackageFormat::Zip, 0, {}};
  // All 16 bytes must be there before the lengths are read: CRX2 keeps its second one at offset
  // 12.
  if (package.size() < 16 || !package.starts_with("Cr24")) return fail(std::string(kNotAChromeExtension));
  PackageLayout layout;
  std::uint32_t version = le32(package, 4);
  if (version == 3) {
    layout.format = PackageFormat::Crx3;
    // CRX3 has 12 fixed bytes before its header, so a header length of 580 puts the archive at
    // 592.
    layout.zip_offset = 12 + static_cast<std::uint64_t>(le32(package, 8));
  } else if (version == 2) {
    layout.format = PackageFormat::Crx2;
    layout.zip_offset = 16 + static_cast<std::uint64_t>(le32(package, 8)) +
                        static_cast<std::uint64_t>(le32(package, 12));
  } else {
    return fail(std::string(kNotAChromeExtension));
  }
  // An offset equal to the size would leave an empty archive, so that is refused as well.
  if (layout.zip_offset >= package.size()) return fail(std::string(kNotAChromeExtension));
  if (layout.format == PackageFormat::Crx3)
    layout.crx3_header = package.substr(12, static_cast<std::size_t>(layout.zip_offset - 12));
  return layout;
}

Result<void> verify_store_package(std::string_view package, std::string_view expected_id) {
  auto layout = locate_zip(package);
  if (!layout || layout->format != PackageFormat::Crx3) return fail(kRefusedNotCrx3);
  auto header = read_crx3_header(layout->crx3_header);
  if (!header) return fail(header.error());
  if (header->proofs.empty()) return fail(kRefusedNotCrx3);

  std::string_view archive = package.substr(static_cast<std::size_t>(layout->zip_offset));
  const auto size = static_cast<std::uint32_t>(header->signed_data.size());
  // The signed message carries the length of the signed data as four little-endian bytes, which
  // fixes where that data ends and the archive begins: 18 bytes give 12 00 00 00 in hex.
  const char size_le[4] = {static_cast<char>(size & 0xff), static_cast<char>((size >> 8) & 0xff),
                           static_cast<char>((size >> 16) & 0xff), static_cast<char>(size >> 24)};
  Digest message{};
  if (!sha256({kSignatureContext, std::string_view(size_le, 4), header->signed_data, archive}, message))
    return fail(kRefusedSignature);

  bool owner_signed = false;
  for (const Proof& proof : header->proofs) {
    if (!proof_verifies(proof, message)) return fail(kRefusedSignature);
    Digest key_hash{};
    if (!sha256({proof.public_key}, key_hash)) return fail(kRefusedSignature);
    // The signed id is the first 16 bytes of the SHA-256 of the owner's public key, so a match
    // ties this proof to the extension.
    if (std::string_view(reinterpret_cast<const char*>(key_hash.data()), 16) == header->crx_id)
      owner_signed = true;
  }
  if (!owner_signed) return fail(kRefusedNoOwnerProof);

  std::array<std::uint8_t, 16> id_bytes{};
  for (std::size_t i = 0; i < 16; ++i) id_bytes[i] = static_cast<std::uint8_t>(header->crx_id[i]);
  // Compared last, when the id is known to be covered by the signatures.
  if (extension_id_from_bytes(id_bytes) != expected_id) return fail(kRefusedWrongId);
  return {};
}

}  // namespace vesk
