#pragma once
// The last clean-up of this run, as the panel shows it ("Dernier ménage :
// 3 sites, il y a 2 min"). Not stored: each run starts with none.
#include <cstddef>
#include <optional>

#include "cleanup/cleanup_plan.h"
#include "platform/types.h"
#include "util/json.h"

namespace vesk {

struct LastClean {
  std::size_t count = 0;  // sites cleaned
  TimePoint at;
  bool operator==(const LastClean&) const = default;
};

// Whether a completed pass becomes the last clean-up: a clean-now always
// (even with nothing to clean, so the user sees it ran), an automatic one
// only when it cleaned something; start, quit and erase never.
bool counts_as_last_clean(const PassRequest& request, std::size_t count);

// The snapshot's `lastClean`: null, or {count, secs} with the whole seconds
// since (never negative).
OrderedJson last_clean_json(const std::optional<LastClean>& last, TimePoint now);

}  // namespace vesk
