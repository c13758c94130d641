#pragma once
// Just enough of the protocol-buffer wire format to read a CRX3 header: a
// forward-only reader over untrusted bytes that never reads past the end.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk {

struct ProtoField {
  std::uint64_t number = 0;
  int wire_type = 0;           // 0 varint, 1 fixed64, 2 length-delimited, 5 fixed32
  std::uint64_t varint = 0;    // wire type 0
  std::string_view bytes;      // wire type 2
};

class ProtoReader {
 public:
  explicit ProtoReader(std::string_view data) : data_(data) {}

  // The next field; nothing at the end of the data. A malformed field (or a
  // group, which CRX headers never use) sets failed() and ends the walk.
  std::optional<ProtoField> next();
  bool failed() const { return failed_; }

 private:
  std::optional<std::uint64_t> read_varint();

  std::string_view data_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace vesk
