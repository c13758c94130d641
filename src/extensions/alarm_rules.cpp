/*
 * Turns the details an extension passes into a checked Alarm, works out the next time after one
 * has rung, and converts alarms to and from JSON. Nothing here reads a clock or stores alarms: the
 * caller passes the time and holds the results. What alarm_json writes, alarms_from_json reads
 * back under the same keys.
 */
#include "extensions/alarm_rules.h"

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

std::optional<double> number(const Json& info, const char* key) {
  if (!info.is_object() || !info.contains(key) || info[key].is_null()) return std::nullopt;
  if (!info[key].is_number()) return std::nullopt;
  return info[key].get<double>();
}

bool present(const Json& info, const char* key) {
  return info.is_object() && info.contains(key) && !info[key].is_null();
}

}  // namespace

Result<Alarm> make_alarm(const Json& name, const Json& info, double now_ms, bool packed) {
  if (!name.is_null() && !name.is_string()) return fail("The alarm's name must be a string.");
  if (!info.is_null() && !info.is_object()) return fail("The alarm's details must be an object.");
  // A null member counts as absent. One of another type, or an infinite value, is refused here,
  // since number() alone would make a wrong type look absent.
  for (const char* key : {"when", "delayInMinutes", "periodInMinutes"})
    if (present(info, key) && (!number(info, key) || !std::isfinite(*number(info, key))))
      return fail(std::string(key) + " must be a number.");
  auto when = number(info, "when"), delay = number(info, "delayInMinutes"), period = number(info, "periodInMinutes");
  if (when && delay) return fail("Cannot set both when and delayInMinutes.");
  if (!when && !delay && !period) return fail("Must set at least one of when, delayInMinutes, or periodInMinutes.");
  if ((delay && *delay < 0) || (period && *period < 0)) return fail("Alarm delays cannot be negative.");
  // Short delays are raised, not refused: 0.1 minutes becomes 0.5, so the alarm rings 30000 ms
  // from now. An absolute `when` stays as given.
  if (packed) {
    if (delay) delay = std::max(*delay, kMinAlarmMinutes);
    if (period) period = std::max(*period, kMinAlarmMinutes);
  }
  Alarm a;
  a.name = name.is_string() ? name.get<std::string>() : "";
  a.period_minutes = period;
  // With neither `when` nor a delay, the check above guarantees a period, so the first ring comes
  // one period from now.
  if (when) a.scheduled_ms = *when;
  else a.scheduled_ms = now_ms + (delay ? *delay : *period) * 60000.0;
  return a;
}

std::optional<Alarm> after_ringing(const Alarm& alarm, double now_ms) {
  if (!alarm.period_minutes) return std::nullopt;
  Alarm next = alarm;
  // Never faster than once a second, even unpacked: a zero period would ring without end.
  double step = std::max(*alarm.period_minutes * 60000.0, 1000.0);
  // Counting from the planned time keeps late rings from adding up: planned for 60000, rung at
  // 60200, a period of 1 gives 120000.
  next.scheduled_ms = alarm.scheduled_ms + step;
  // A machine that slept past several periods rings once, then keeps the rhythm from now.
  if (next.scheduled_ms <= now_ms) next.scheduled_ms = now_ms + step;
  return next;
}

Json alarm_json(const Alarm& alarm) {
  Json j = {{"name", alarm.name}, {"scheduledTime", alarm.scheduled_ms}};
  if (alarm.period_minutes) j["periodInMinutes"] = *alarm.period_minutes;
  return j;
}

std::vector<Alarm> alarms_from_json(const Json& list) {
  std::vector<Alarm> out;
  if (!list.is_array()) return out;
  for (const Json& j : list) {
    if (out.size() >= kMaxAlarms) break;
    if (!j.is_object() || !j.value("name", Json()).is_string() || !j.value("scheduledTime", Json()).is_number()) continue;
    Alarm a{j["name"].get<std::string>(), j["scheduledTime"].get<double>(), std::nullopt};
    Json period = j.value("periodInMinutes", Json());
    // A missing or null period makes a one-time alarm, but a negative or non-numeric one drops the
    // entry.
    if (period.is_number() && period.get<double>() >= 0) a.period_minutes = period.get<double>();
    else if (!period.is_null()) continue;
    if (!std::isfinite(a.scheduled_ms)) continue;
    out.push_back(std::move(a));
  }
  return out;
}

}  // namespace vesk
