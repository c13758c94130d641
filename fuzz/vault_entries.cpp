// The entry-list reader on any text: never a crash, and whatever it accepts
// is written back and read again to the same entries.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "vault/entry_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = vesk::read_entry_list(text);
  if (!entries) return 0;
  vesk::Secret written = vesk::write_entry_list(*entries);
  auto again = vesk::read_entry_list(written.view());
  if (!again || again->size() != entries->size()) std::abort();
  for (std::size_t i = 0; i < entries->size(); ++i) {
    const auto& a = (*entries)[i];
    const auto& b = (*again)[i];
    if (a.id != b.id || a.site != b.site || a.user.view() != b.user.view() || a.pass.view() != b.pass.view())
      std::abort();
  }
  if (vesk::write_entry_list(*again).view() != written.view()) std::abort();
  return 0;
}
