/*
 * Reads and writes the vault file's two layouts. Loading runs in one direction: size check and
 * read, parse_header, unsealing of the machine secret when the file is bound, derive_key, then
 * open_with_key, which decrypts and parses the entries. Saving builds a version 2 header, seals
 * the entry list behind it and hands the bytes to an atomic write. The two directions must agree
 * byte for byte on the header, since it is authenticated with the ciphertext. No state is kept
 * between calls; failures travel as texts in Result.
 */
#include "vault/vault_file.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "util/files.h"
#include "vault/binding.h"
#include "vault/entry_list.h"
#include "vault/vault_texts.h"

namespace vesk {

namespace {

constexpr std::string_view kMagic2 = "VESKVLT2";
constexpr std::string_view kMagic1 = "VESKVLT1";

// Does no bounds check: the caller must have made sure that at + 4 bytes exist. The cast to
// unsigned char keeps bytes from 0x80 up from being sign-extended over the others. The bytes 00 00
// 02 00 give 2 << 16 = 131072.
std::uint32_t u32_at(std::string_view f, std::size_t at) {
  auto b = [&](std::size_t k) { return std::uint32_t(static_cast<unsigned char>(f[at + k])); };
  return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

void put_u32(std::string& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

template <std::size_t N>
void copy_at(std::array<std::uint8_t, N>& out, std::string_view f, std::size_t at) {
  std::memcpy(out.data(), f.data() + at, N);
}

std::string text(std::string_view t) { return std::string(t); }

}  // namespace

Result<VaultHeader> parse_header(std::string_view f) {
  VaultHeader h;
  if (f.size() >= 8 && f.substr(0, 8) == kMagic2) {
    // 65 header bytes and a 16-byte tag make 81, the shortest possible file. The check comes
    // before the fixed-offset reads, which go up to byte 64.
    if (f.size() <= 80) return fail(text(vault_text::kDamaged));
    std::uint32_t len = u32_at(f, 61);
    // With a protected secret, this proves that the header fits but not that a tag follows;
    // aead_open checks that length itself.
    if (len > kMaxProtectedSize || f.size() < kV2FixedHeader + std::size_t(len))
      return fail(text(vault_text::kDamaged));
    h.version = 2;
    // Bit 0 alone is read. The other bits are ignored here but still authenticated, as part of the
    // associated data.
    h.bound = (static_cast<unsigned char>(f[8]) & 1) != 0;
    h.costs = {u32_at(f, 9), u32_at(f, 13), u32_at(f, 17)};
    copy_at(h.salt, f, 21);
    copy_at(h.nonce, f, 37);
    h.protected_secret.assign(f.substr(kV2FixedHeader, len));
    h.header_len = kV2FixedHeader + len;
    return h;
  }
  if (f.size() >= 8 && f.substr(0, 8) == kMagic1) {
    if (f.size() < kV1Header + kTagSize) return fail(text(vault_text::kDamaged));
    h.version = 1;
    h.bound = false;
    h.costs = kVersion1Costs;
    copy_at(h.salt, f, 8);
    copy_at(h.nonce, f, 24);
    h.header_len = kV1Header;
    return h;
  }
  return fail(text(vault_text::kDamaged));
}

HeaderPeek peek_header(const fs::path& path) {
  HeaderPeek out;
  auto file = read_file(path, kMaxVaultFile);
  if (!file) return out;
  if (auto h = parse_header(*file)) {
    out.salt = h->salt;
    out.bound = h->bound;
  }
  return out;
}

Result<std::vector<Entry>> open_with_key(std::string_view file, const VaultHeader& h,
                                         const VaultKey& key) {
  std::span<const std::uint8_t> ad;
  // Editing the costs, the bound flag or the sealed secret in the file therefore makes the tag
  // fail, and shows up as a wrong password. Version 1 leaves `ad` empty, or its files would not
  // open.
  if (h.version == 2) ad = as_bytes(file.substr(0, h.header_len));
  Secret plain;
  if (!aead_open(plain, as_bytes(file.substr(h.header_len)), ad, h.nonce, key.bytes))
    return fail(text(vault_text::kWrongPassword));
  return read_entry_list(plain.view());  // `plain` is wiped when it goes
}

Result<LoadedVault> load_vault(const fs::path& path, std::string_view password, SecretStore* store) {
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  // Checked ahead of the read so that an oversized file is reported as damaged; a failed read_file
  // gives "not found". If the size cannot be read, read_file decides.
  if (!ec && size > kMaxVaultFile) return fail(text(vault_text::kDamaged));
  auto file = read_file(path, kMaxVaultFile);
  if (!file) return fail(text(vault_text::kNotFound));

  auto header = parse_header(*file);
  if (!header) return fail(header.error());

  LoadedVault out;
  // Comes before derive_key, both because the secret goes into the key and because a file from
  // another machine then fails without the cost of Argon2.
  if (header->bound) {
    out.machine_secret = unprotect_secret(store, header->protected_secret);
    if (!out.machine_secret) return fail(text(vault_text::kOtherMachine));
  }
  auto key = derive_key(password, header->salt, header->costs,
                        out.machine_secret ? &*out.machine_secret : nullptr);
  if (!key) return fail(key.error());
  auto entries = open_with_key(*file, *header, *key);
  if (!entries) return fail(entries.error());  // the key is wiped on the way out

  // Moved only now: open_with_key above still needs the header and the key.
  out.header = std::move(*header);
  out.key = std::move(*key);
  out.entries = std::move(*entries);
  return out;
}

Result<std::string> seal_vault_file(const std::vector<Entry>& entries, const KeyMaterial& k,
                                    SecretStore* store) {
  Secret plain = write_entry_list(entries);

  std::string blob;
  if (k.bound && k.machine_secret != nullptr) {
    // A secret already sealed is written again unchanged, so the store is asked only when none was
    // given. The size limit matches the one in parse_header; a longer blob would make a file that
    // cannot be read back.
    auto sealed = !k.sealed_secret.empty() ? std::optional<std::string>(k.sealed_secret)
                                           : protect_secret(store, *k.machine_secret);
    if (!sealed || sealed->size() > kMaxProtectedSize) return fail(text(vault_text::kProtectRefused));
    blob = std::move(*sealed);
  }

  Nonce nonce = fresh_nonce();
  std::string out;
  out.reserve(kV2FixedHeader + blob.size() + plain.size() + kTagSize);
  out.append(kMagic2);
  out.push_back(k.bound ? 1 : 0);
  put_u32(out, k.costs.m_cost);
  put_u32(out, k.costs.t_cost);
  put_u32(out, k.costs.p_cost);
  out.append(reinterpret_cast<const char*>(k.salt.data()), k.salt.size());
  out.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  put_u32(out, static_cast<std::uint32_t>(blob.size()));
  out.append(blob);

  // A copy, because aead_seal appends to `out` and may move its buffer while reading the
  // associated data. Nothing may be added to `out` between this line and the seal: open_with_key
  // authenticates exactly the bytes before the ciphertext.
  std::string header = out;
  if (!aead_seal(out, plain.bytes(), as_bytes(header), nonce, k.key.bytes))
    return fail(text(vault_text::kEncryptFailed));
  return out;  // `plain` is wiped in both cases as it goes
}

Result<void> write_vault_file(const fs::path& path, const std::vector<Entry>& entries,
                              const KeyMaterial& key, SecretStore* store) {
  auto bytes = seal_vault_file(entries, key, store);
  // Sealing is finished before the disk is touched, so an error here leaves the existing file
  // alone.
  if (!bytes) return fail(bytes.error());
  return write_file_atomic(path, *bytes);
}

}  // namespace vesk
