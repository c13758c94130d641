/*
 * Turns the install record into JSON text and back. The list keeps its order both ways, which the
 * uninstall depends on when it removes backwards. put_path and get_path are a pair: a path stands
 * under its key as text, or under the key with "_hex" added as bytes. On reading, an entry that
 * cannot be fully understood is dropped and the others are kept.
 */
#include "setup/install_record.h"

#include <algorithm>

#include "util/json.h"
#include "util/text.h"

namespace vesk {

namespace {

// The order must match WrittenKind, since the index is cast both ways. A new kind needs its name
// at the same position and a higher bound in kind_of.
constexpr const char* kKinds[] = {"folder", "file", "link", "cache"};

std::optional<WrittenKind> kind_of(const std::string& name) {
  for (int i = 0; i < 4; ++i)
    if (name == kKinds[i]) return static_cast<WrittenKind>(i);
  return std::nullopt;
}

// A path whose bytes are not UTF-8 is kept as hexadecimal bytes, so that
// the record names the very same file.
void put_path(OrderedJson& e, const char* key, const std::filesystem::path& p) {
  const std::string& s = p.native();
  if (to_valid_utf8(s) == s) {
    e[key] = s;
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, because a negative char would give a negative index after the shift. Byte 0xE9 gives
  // 14 and 9, so "e9".
  for (unsigned char c : s) {
    hex += kHex[c >> 4];
    hex += kHex[c & 15];
  }
  e[std::string(key) + "_hex"] = hex;
}

std::optional<std::filesystem::path> get_path(const Json& e, const char* key) {
  // The plain text wins when both keys are present.
  if (e.contains(key) && e[key].is_string()) return std::filesystem::path(e[key].get<std::string>());
  std::string hkey = std::string(key) + "_hex";
  if (!e.contains(hkey) || !e[hkey].is_string()) return std::nullopt;
  const std::string& hex = e[hkey].get_ref<const std::string&>();
  if (hex.size() % 2) return std::nullopt;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // Capital letters are refused too, as put_path writes small ones.
    return -1;
  };
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // "e9" gives 14 * 16 + 9 = 233, the byte it came from.
    bytes += static_cast<char>(hi * 16 + lo);
  }
  return std::filesystem::path(bytes);
}

}  // namespace

void InstallRecord::add(Written w) {
  // The first entry for a path stays, with its position, kind and target, so a repeated install
  // does not disturb the removal order.
  if (!has(w.path)) written.push_back(std::move(w));
}

bool InstallRecord::has(const std::filesystem::path& p) const {
  return std::any_of(written.begin(), written.end(), [&](const Written& w) { return w.path == p; });
}

std::string record_text(const InstallRecord& r) {
  OrderedJson list = OrderedJson::array();
  for (const Written& w : r.written) {
    OrderedJson e = {{"kind", kKinds[static_cast<int>(w.kind)]}};
    put_path(e, "path", w.path);
    if (w.kind == WrittenKind::Link) put_path(e, "target", w.target);
    list.push_back(std::move(e));
  }
  OrderedJson j = {{"version", r.version}, {"written", std::move(list)}};
  return j.dump(2) + "\n";
}

std::optional<InstallRecord> parse_record(std::string_view text) {
  auto j = parse_json(text);
  if (!j || !j->is_object() || !j->contains("written") || !(*j)["written"].is_array()) return std::nullopt;
  InstallRecord r;
  if (j->contains("version") && (*j)["version"].is_string()) r.version = (*j)["version"].get<std::string>();
  for (const Json& e : (*j)["written"]) {
    if (!e.is_object() || !e.contains("kind") || !e["kind"].is_string()) continue;
    auto kind = kind_of(e["kind"].get<std::string>());
    auto path = get_path(e, "path");
    if (!kind || !path || !path->is_absolute()) continue;
    Written w{*kind, *path, {}};
    if (*kind == WrittenKind::Link) {
      auto target = get_path(e, "target");
      // The uninstall compares a link with its recorded target, so an entry without one could not
      // be checked.
      if (!target) continue;
      w.target = *target;
    }
    r.add(std::move(w));
  }
  return r;
}

}  // namespace vesk
