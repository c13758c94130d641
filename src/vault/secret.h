#pragma once
// Buffers for secrets: master passwords, keys, decrypted entries, the
// plaintext of the vault. Every byte they ever held is overwritten with zeros
// before the memory goes back to the allocator, including the old block when
// a buffer grows, so no copy of a password lingers in freed memory.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Overwrites n bytes with zeros in a way the compiler may not drop.
void wipe_bytes(void* p, std::size_t n) noexcept;
// Wipes a std::string that held a secret (its inline buffer too) and empties it.
void wipe_string(std::string& s) noexcept;
// Bytes from the operating system's cryptographic random generator.
void random_bytes(std::span<std::uint8_t> out) noexcept;
// Prepares the crypto library once; cheap after the first call, any thread.
void crypto_init();

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* p, std::size_t n) noexcept {
    wipe_bytes(p, n * sizeof(T));
    std::allocator<T>{}.deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// A byte string for secrets. No small-string buffer (which would escape the
// allocator), so the wiping allocator sees every byte.
class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) { append(text); }
  Secret(const Secret&) = default;
  Secret& operator=(const Secret& other) {
    if (this != &other) {
      wipe();
      buf_ = other.buf_;
    }
    return *this;
  }
  Secret(Secret&& other) noexcept : buf_(std::move(other.buf_)) { other.buf_.clear(); }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      wipe();
      buf_ = std::move(other.buf_);
      other.buf_.clear();
    }
    return *this;
  }
  ~Secret() = default;  // the allocator wipes

  void reserve(std::size_t n) { buf_.reserve(n); }
  void append(std::string_view text) { buf_.insert(buf_.end(), text.begin(), text.end()); }
  void push_back(char c) { buf_.push_back(c); }
  // Zeros the content and empties the buffer (the capacity stays, zeroed).
  void wipe() noexcept {
    wipe_bytes(buf_.data(), buf_.size());
    buf_.clear();
  }

  std::string_view view() const noexcept { return {buf_.data(), buf_.size()}; }
  const char* data() const noexcept { return buf_.data(); }
  char* data() noexcept { return buf_.data(); }
  std::size_t size() const noexcept { return buf_.size(); }
  bool empty() const noexcept { return buf_.empty(); }
  std::span<const std::uint8_t> bytes() const noexcept {
    return {reinterpret_cast<const std::uint8_t*>(buf_.data()), buf_.size()};
  }
  // Makes room for n bytes of output written in place (sizes the buffer).
  void resize(std::size_t n) { buf_.resize(n); }

  // Constant-time for equal lengths: a comparison must not tell how many
  // leading bytes of a password matched.
  bool equals(std::string_view other) const noexcept;

 private:
  std::vector<char, WipingAllocator<char>> buf_;
};

// A fixed-size secret (keys): zeroed when destroyed or moved from.
template <std::size_t N>
struct SecretArray {
  std::array<std::uint8_t, N> bytes{};

  SecretArray() = default;
  SecretArray(const SecretArray&) = default;
  SecretArray& operator=(const SecretArray&) = default;
  SecretArray(SecretArray&& o) noexcept : bytes(o.bytes) { o.wipe(); }
  SecretArray& operator=(SecretArray&& o) noexcept {
    if (this != &o) {
      bytes = o.bytes;
      o.wipe();
    }
    return *this;
  }
  ~SecretArray() { wipe(); }

  void wipe() noexcept { wipe_bytes(bytes.data(), N); }
  bool is_zero() const noexcept {
    std::uint8_t acc = 0;
    for (auto b : bytes) acc |= b;
    return acc == 0;
  }
  std::uint8_t* data() noexcept { return bytes.data(); }
  const std::uint8_t* data() const noexcept { return bytes.data(); }
  static constexpr std::size_t size() noexcept { return N; }
};

using VaultKey = SecretArray<32>;

}  // namespace vesk
