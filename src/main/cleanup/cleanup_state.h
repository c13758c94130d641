#pragma once
// The clean-up in memory: the record of visited origins, the automatic
// schedule, the pass that runs and the ones waiting, the last clean-up.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleanup/auto_clean.h"
#include "cleanup/cleanup_plan.h"
#include "cleanup/last_clean.h"
#include "cleanup/origins.h"
#include "cleanup/pass_queue.h"
#include "events/user_event.h"

namespace vesk {

// What the planning worker hands back: the plan, and the engine's names to
// remove in one list (the plan's own copies of them are already gone, so
// the UI thread neither walks nor frees them).
struct PlannedPass {
  CleanupPlan plan;
  std::vector<std::string> names;
};

struct CleanupState {
  CleanupRecord record;
  // When the record is next written: a little after it changed, so that a
  // burst of visits is one write and a crash loses seconds, not a run.
  std::optional<TimePoint> save_at;
  AutoClean auto_clean;
  PassQueue queue;
  // The running pass's number (an answer for an older one is ignored) and,
  // once the engine said what it holds, its plan.
  std::uint64_t pass = 0;
  std::optional<CleanupPlan> plan;
  // Origins shown again while the pass runs: their data may be new, so
  // they stay recorded for the next pass whatever this one takes.
  std::set<std::string> revisited;
  std::optional<LastClean> last;
  // The address each tab last showed: moving to another site arms the
  // automatic clean-up.
  std::map<TabId, std::string> shown;
};

}  // namespace vesk
