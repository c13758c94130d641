#pragma once
// The alarms API's rules, on a clock the caller gives (milliseconds since
// the epoch, as alarms report their times): when an alarm first rings, when
// a repeating one rings next, and the shortest delays a packed extension
// gets (Chrome's 30 seconds; an unpacked folder, being worked on, any).
// Alarms are kept over a restart of the program, as Chrome keeps them, and
// dropped when the extension is installed again or updated.
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

inline constexpr double kMinAlarmMinutes = 0.5;
inline constexpr std::size_t kMaxAlarms = 500;

struct Alarm {
  std::string name;
  double scheduled_ms = 0;
  std::optional<double> period_minutes;
};

// alarms.create's (name, {when, delayInMinutes, periodInMinutes}) at `now`.
Result<Alarm> make_alarm(const Json& name, const Json& info, double now_ms, bool packed);
// After it rang at `now`: the next time of a repeating alarm, or nothing.
std::optional<Alarm> after_ringing(const Alarm& alarm, double now_ms);
// As the API shows it: {name, scheduledTime, periodInMinutes?}.
Json alarm_json(const Alarm& alarm);
// Alarms kept over a restart, as a list of alarm_json; entries that are not
// alarms are skipped, at most kMaxAlarms are read.
std::vector<Alarm> alarms_from_json(const Json& list);

}  // namespace vesk
