/*
 * Walks the fields of a protocol-buffer message from front to back, moving pos_ past each one.
 * next reads a key, then the value its wire type calls for. Once failed_ is set it returns nothing
 * from then on, so a caller needs failed() to tell damage from a normal end.
 */
#include "extensions/protobuf_reader.h"

namespace vesk {

std::optional<std::uint64_t> ProtoReader::read_varint() {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (pos_ >= data_.size()) return std::nullopt;
    auto byte = static_cast<unsigned char>(data_[pos_++]);
    // The lowest seven bits come first: the bytes AC 02 give 44 + (2 << 7) = 300.
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;  // more than ten bytes
}

std::optional<ProtoField> ProtoReader::next() {
  if (failed_ || pos_ >= data_.size()) return std::nullopt;
  auto key = read_varint();
  if (!key) {
    failed_ = true;
    return std::nullopt;
  }
  ProtoField field;
  // A key of 18 is field 2 with wire type 2: 18 >> 3 and 18 & 7.
  field.number = *key >> 3;
  field.wire_type = static_cast<int>(*key & 7);
  std::size_t left = data_.size() - pos_;
  switch (field.wire_type) {
    case 0: {
      auto v = read_varint();
      if (!v) break;
      field.varint = *v;
      return field;
    }
    // Fixed-size values are stepped over without being stored.
    case 1:
      if (left < 8) break;
      pos_ += 8;
      return field;
    case 5:
      if (left < 4) break;
      pos_ += 4;
      return field;
    case 2: {
      auto len = read_varint();
      // Comparing with what remains, instead of adding the length to pos_, cannot overflow on a
      // huge length. `left` would be too large here, since reading the length has moved pos_.
      if (!len || *len > data_.size() - pos_) break;
      field.bytes = data_.substr(pos_, static_cast<std::size_t>(*len));
      pos_ += static_cast<std::size_t>(*len);
      return field;
    }
    default:
      break;
  }
  failed_ = true;
  return std::nullopt;
}

}  // namespace vesk
