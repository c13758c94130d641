/*
 * Decides which completed passes count as the last clean-up and gives the panel its JSON form.
 */
#include "cleanup/last_clean.h"

#include <chrono>

namespace vesk {

bool counts_as_last_clean(const PassRequest& request, std::size_t count) {
  // A merged request that also erases sites is judged by its sweep alone.
  if (!request.sweep) return false;
  if (*request.sweep == PassKind::CleanNow) return true;
  return *request.sweep == PassKind::Auto && count > 0;
}

OrderedJson last_clean_json(const std::optional<LastClean>& last, TimePoint now) {
  if (!last) return nullptr;
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now - last->at).count();
  return OrderedJson{{"count", last->count}, {"secs", secs < 0 ? 0 : secs}};
}

}  // namespace vesk
