/*
 * Builds zip archives and signed extension packages in memory, so tests can make well-formed or
 * unusual input without stored files. Zips come either from libzip or from a writer that lays out
 * each record by hand, as a streaming program would. A package is then put together around the
 * zip: the signed data holds the id, each key signs that data together with the zip, and the
 * proofs go into a header placed in front. The keys are generated at run time and live as long as
 * the process, so ids taken from them differ from run to run.
 */
#include "package_builder.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <zip.h>

#include <stdexcept>
#include <utility>

#include "extensions/extension_id.h"

namespace vesk::test {

namespace {

// Writes seven bits at a time, lowest first, with the top bit set on each byte but the last. 300
// becomes AC 02, and zero still gives one byte.
void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// The tag is the field number shifted by three, with 2 for a length-delimited value, so field 1
// starts with 0A. The length follows and then the bytes, which may themselves be an encoded
// message.
void put_bytes_field(std::string& out, std::uint64_t number, const std::string& bytes) {
  put_varint(out, (number << 3) | 2);
  put_varint(out, bytes.size());
  out += bytes;
}

std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xff);
  return s;
}

}  // namespace

// The caller's entries have to stay unchanged until zip_close, since the archive only points at
// their data until then. Failures to open, add or close throw, which ends the test that asked for
// the zip.
std::string make_zip(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("zip open");
  // zip_close gives up the archive's reference to the buffer. Without this extra one the finished
  // bytes would be freed before they can be read, and it is returned by zip_source_free at the
  // end.
  zip_source_keep(buffer);
  for (const ZipEntry& e : entries) {
    zip_int64_t index;
    // A name ending in a slash becomes a folder entry only if it has no data. With data it is
    // added as a file under that same name.
    if (e.name.ends_with('/') && e.data.empty()) {
      index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
      // libzip copies the data when the archive is written (on close).
      zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
      // With the overwrite flag a repeated name replaces the earlier entry, so a zip made here
      // cannot hold the same name twice.
      index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    }
    if (index < 0) throw std::runtime_error(std::string("zip add: ") + zip_strerror(archive));
    // The Unix mode sits in the upper 16 bits of the external attributes. A link with mode 0120777
    // is stored as A1FF0000, and zero leaves the attributes as libzip sets them.
    if (e.unix_mode != 0)
      zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(e.unix_mode) << 16);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip close");
  zip_source_open(buffer);
  // The size is only known after closing, so it is read from the position at the end. The second
  // seek is needed, or the read would start there and return nothing.
  zip_source_seek(buffer, 0, SEEK_END);
  zip_int64_t size = zip_source_tell(buffer);
  zip_source_seek(buffer, 0, SEEK_SET);
  std::string out(static_cast<std::size_t>(size), '\0');
  zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(buffer);
  zip_source_free(buffer);
  return out;
}

namespace {

// The zip checksum, worked out bit by bit without a table. Subtracting the low bit from zero gives
// a mask of all ones or all zeros, so the polynomial is applied only when that bit is set.
std::uint32_t crc32_of(const std::string& data) {
  std::uint32_t crc = 0xffffffffu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Low byte first, as zip requires. Bits above the sixteenth are dropped without an error, so names
// and entry counts have to stay below 65536.
void put16(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 2; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

std::string make_streamed_zip(const std::vector<ZipEntry>& entries) {
  // Bit 3 says that the checksum and sizes follow the data, and bit 11 that names are UTF-8.
  constexpr std::uint32_t kDescriptorFlag = 1u << 3, kUtf8Flag = 1u << 11;
  std::string out, central;
  for (const ZipEntry& e : entries) {
    // Taken before the local header is written, because the central directory has to point at the
    // header's first byte.
    std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    std::uint32_t crc = crc32_of(e.data), size = static_cast<std::uint32_t>(e.data.size());
    // A writer that cannot know the size yet readies the local header for
    // a large entry: version 4.5 and a Zip64 field, both sizes zero.
    put32(out, 0x04034b50);
    put16(out, 45);
    put16(out, kDescriptorFlag | kUtf8Flag);
    put16(out, 0);  // stored
    put32(out, 0);  // time, date
    put32(out, 0);  // CRC, sizes: in the descriptor
    put32(out, 0);
    put32(out, 0);
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    // The length of the extra field: two bytes of tag, two of length and two 8-byte sizes, 20 in
    // all. The 16 written below counts only the sizes.
    put16(out, 20);
    out += e.name;
    put16(out, 0x0001);  // Zip64: original and compressed sizes
    put16(out, 16);
    put32(out, 0), put32(out, 0), put32(out, 0), put32(out, 0);
    out += e.data;
    put32(out, 0x08074b50);  // the descriptor, with 8-byte sizes
    put32(out, crc);
    // Each 8-byte size is written as its low half and a zero high half. Both sizes are equal
    // because the data is stored without compression.
    put32(out, size), put32(out, 0);
    put32(out, size), put32(out, 0);

    // The central directory, written once the sizes are known, needs no
    // Zip64 field for a small entry.
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, kDescriptorFlag | kUtf8Flag);
    put16(central, 0);
    put32(central, 0);
    put32(central, crc);
    put32(central, size);
    put32(central, size);
    put16(central, static_cast<std::uint32_t>(e.name.size()));
    put16(central, 0);  // extra
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += e.name;
  }
  // Must be read before the central directory is appended, since the end record gives the place
  // where that directory starts.
  std::uint32_t central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  // The count is written twice, once for this disk and once for the whole archive.
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put16(out, static_cast<std::uint32_t>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_at);
  put16(out, 0);
  return out;
}

std::string make_extension_zip(const std::string& manifest_json) {
  return make_zip({{"manifest.json", manifest_json}, {"js/background.js", "console.log('hello');\n"}});
}

SigningKey SigningKey::generate(Kind kind) {
  EVP_PKEY* key = kind == Kind::Rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation");
  return SigningKey(kind, key);
}

SigningKey::~SigningKey() { EVP_PKEY_free(key_); }
// The source is left with a null key, which EVP_PKEY_free ignores, so the key is freed once.
SigningKey::SigningKey(SigningKey&& o) noexcept : kind_(o.kind_), key_(std::exchange(o.key_, nullptr)) {}
// Swapping hands the old key to the other object, whose destructor frees it. Moving an object onto
// itself changes nothing.
SigningKey& SigningKey::operator=(SigningKey&& o) noexcept {
  std::swap(kind_, o.kind_);
  std::swap(key_, o.key_);
  return *this;
}

// Given a null pointer, i2d_PUBKEY allocates the buffer itself, which is why it has to be released
// with OPENSSL_free after the copy.
std::string SigningKey::public_key_der() const {
  unsigned char* der = nullptr;
  int len = i2d_PUBKEY(key_, &der);
  std::string out(reinterpret_cast<char*>(der), static_cast<std::size_t>(len));
  OPENSSL_free(der);
  return out;
}

// The id is the first 16 of the 32 bytes of the SHA-256 of the public key, written as 32 letters.
std::string SigningKey::extension_id() const {
  std::string der = public_key_der();
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(der.data()), der.size(), digest);
  return extension_id_from_bytes(std::span<const std::uint8_t, 16>(digest, 16));
}

std::string SigningKey::sign(const std::string& message) const {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::size_t len = 0;
  EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key_);
  // This first call has no output buffer and only asks for the largest possible length. An ECDSA
  // signature can come out shorter, so the string is cut to the real length after the second call.
  EVP_DigestSign(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  std::string sig(len, '\0');
  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(sig.data()), &len,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  sig.resize(len);
  EVP_MD_CTX_free(ctx);
  return sig;
}

// Made on first use and then shared, so the slow key generation runs once per process and repeated
// calls give the same id.
const SigningKey& test_rsa_key() {
  static const SigningKey key = SigningKey::generate(SigningKey::Kind::Rsa);
  return key;
}
const SigningKey& test_ec_key() {
  static const SigningKey key = SigningKey::generate(SigningKey::Kind::Ecdsa);
  return key;
}
const SigningKey& other_rsa_key() {
  static const SigningKey key = SigningKey::generate(SigningKey::Kind::Rsa);
  return key;
}

// The reverse of extension_id_from_bytes: "ap" gives 0x0f. The id has to have at least 32 letters
// from a to p, since neither length nor range is checked.
std::string id_bytes(const std::string& id) {
  std::string out(16, '\0');
  for (std::size_t i = 0; i < 16; ++i) out[i] = static_cast<char>(((id[2 * i] - 'a') << 4) | (id[2 * i + 1] - 'a'));
  return out;
}

std::string make_crx3(const std::string& zip, const Crx3Options& options) {
  // The default is worked out even when crx_id_bytes is set, so keys needs at least one entry in
  // either case, or at() throws. Setting crx_id_bytes allows a package whose stated id does not
  // belong to its first key.
  std::string crx_id = options.crx_id_bytes.value_or(id_bytes(options.keys.at(0)->extension_id()));
  std::string signed_data;
  put_bytes_field(signed_data, 1, crx_id);
  // The 16 takes in the zero byte after the 15 visible characters, which is part of what gets
  // signed. The length of the signed data comes next, so the signature also fixes where that data
  // ends and the zip begins.
  std::string message = std::string("CRX3 SignedData\0", 16) + le32(static_cast<std::uint32_t>(signed_data.size())) +
                        signed_data + zip;
  std::string header;
  for (const SigningKey* key : options.keys) {
    std::string proof;
    put_bytes_field(proof, 1, key->public_key_der());
    put_bytes_field(proof, 2, key->sign(message));
    // RSA proofs go in field 2 and ECDSA proofs in field 3. One key may appear in the list more
    // than once and then adds a proof each time.
    put_bytes_field(header, key->kind() == SigningKey::Kind::Rsa ? 2 : 3, proof);
  }
  // The same bytes that went into the message have to be stored here, or a reader would check the
  // signatures against different data.
  put_bytes_field(header, 10000, signed_data);
  return "Cr24" + le32(3) + le32(static_cast<std::uint32_t>(header.size())) + header + zip;
}

std::string make_crx3(const std::string& zip, const SigningKey& key) {
  return make_crx3(zip, Crx3Options{.crx_id_bytes = std::nullopt, .keys = {&key}});
}

std::string make_crx2(const std::string& zip) {
  std::string key = test_rsa_key().public_key_der();
  // A filler of 256 bytes, the length of a signature by a 2048-bit RSA key. Nothing is signed, so
  // the result has the version 2 layout but no valid signature.
  std::string sig(256, 's');
  return "Cr24" + le32(2) + le32(static_cast<std::uint32_t>(key.size())) +
         le32(static_cast<std::uint32_t>(sig.size())) + key + sig + zip;
}

}  // namespace vesk::test
