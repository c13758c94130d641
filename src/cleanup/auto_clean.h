#pragma once
// The automatic cleanup: with `autoclean` on, a pass runs a few seconds
// after the user leaves a site, so that its cookies do not outlive the tab.
// One pending time at most; later events do not move it.
#include <chrono>
#include <optional>
#include <string_view>

#include "platform/types.h"

namespace vesk {

inline constexpr std::chrono::seconds kCleanAfterTabClosed{8};
inline constexpr std::chrono::seconds kCleanAfterSiteLeft{20};
inline constexpr std::chrono::seconds kCleanAfterUnkeep{5};

struct AutoClean {
  std::optional<TimePoint> clean_at;
};

// Sets the pending time to now + delay, unless autoclean is off, the browser
// is quitting, or a time is already pending. True when it was set.
bool arm_auto_clean(AutoClean& state, TimePoint now, std::chrono::seconds delay, bool autoclean,
                    bool quitting);

// A tab moving from from_url to to_url leaves a site: from_url has a site
// and to_url's site differs (the start page has none).
bool leaves_site(std::string_view from_url, std::string_view to_url);

// At a tick: true when the pending time has come and autoclean is still on,
// then the automatic pass is to be requested. A time that has come is
// cleared either way.
bool auto_clean_due(AutoClean& state, TimePoint now, bool autoclean);

// Quit: nothing pending any more (the exit pass clears everything anyway).
void cancel_auto_clean(AutoClean& state);

// When the loop must wake up for it; none when nothing is pending.
std::optional<TimePoint> auto_clean_wakeup(const AutoClean& state);

}  // namespace vesk
