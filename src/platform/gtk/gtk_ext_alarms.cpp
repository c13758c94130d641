/*
 * Holds one extension's alarms in a map by name and rings them from a single GLib timeout set for
 * the earliest. A change is made in the map first; arm() then resets the timeout and save()
 * rewrites the file from the map. When the timeout fires, ring_due() settles the map, timer and
 * file before it calls the ring callback.
 */
#include "platform/gtk/gtk_ext_alarms.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <vector>

#include "util/files.h"

namespace vesk::gtk {

ExtAlarms::ExtAlarms(bool packed, std::filesystem::path file, Ring ring)
    : packed_(packed), file_(std::move(file)), ring_(std::move(ring)) {
  if (file_.empty()) return;
  auto bytes = read_file(file_, std::size_t(1) << 20);
  auto list = bytes ? parse_json(*bytes) : std::nullopt;
  if (list)
    for (Alarm& a : alarms_from_json(*list)) alarms_[a.name] = std::move(a);
  arm();
}

void ExtAlarms::save() const {
  if (file_.empty()) return;
  std::error_code ec;
  // No file stands for no alarms, so the next start reads nothing.
  if (alarms_.empty()) {
    std::filesystem::remove(file_, ec);
    return;
  }
  std::filesystem::create_directories(file_.parent_path(), ec);
  (void)write_file_atomic(file_, all().dump());
}

ExtAlarms::~ExtAlarms() {
  if (timer_) g_source_remove(timer_);
}

double ExtAlarms::now_ms() { return double(g_get_real_time()) / 1000.0; }

Result<void> ExtAlarms::create(const Json& name, const Json& info) {
  auto alarm = make_alarm(name, info, now_ms(), packed_);
  if (!alarm) return fail(alarm.error());
  // Only a new name counts against the limit; an existing one is replaced even when the list is
  // full.
  if (!alarms_.contains(alarm->name) && alarms_.size() >= kMaxAlarms)
    return fail("An extension cannot have more than " + std::to_string(kMaxAlarms) + " alarms.");
  alarms_[alarm->name] = std::move(*alarm);
  arm();
  save();
  return {};
}

Json ExtAlarms::get(const std::string& name) const {
  auto it = alarms_.find(name);
  return it == alarms_.end() ? Json() : alarm_json(it->second);
}

Json ExtAlarms::all() const {
  Json out = Json::array();
  for (const auto& [name, a] : alarms_) out.push_back(alarm_json(a));
  return out;
}

bool ExtAlarms::clear(const std::string& name) {
  bool had = alarms_.erase(name) > 0;
  arm();
  if (had) save();
  return had;
}

bool ExtAlarms::clear_all() {
  bool had = !alarms_.empty();
  alarms_.clear();
  arm();
  if (had) save();
  return had;
}

void ExtAlarms::arm() {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  if (alarms_.empty()) return;
  double next = std::numeric_limits<double>::max();
  for (const auto& [name, a] : alarms_) next = std::min(next, a.scheduled_ms);
  // An overdue alarm gives 0: due at 5000 with the clock at 8000 is -3000, clamped. A wait is cut
  // at half of INT_MAX milliseconds, about 12 days; ring_due() then finds nothing due and arms
  // again.
  double wait = std::clamp(next - now_ms(), 0.0, double(std::numeric_limits<int>::max() / 2));
  timer_ = g_timeout_add(guint(wait), +[](gpointer p) -> gboolean {
    auto* self = static_cast<ExtAlarms*>(p);
    // Cleared first, so arm() inside ring_due() does not remove the source that is running now.
    self->timer_ = 0;
    self->ring_due();
    return G_SOURCE_REMOVE;
  }, this);
}

void ExtAlarms::ring_due() {
  double now = now_ms();
  std::vector<Json> rang;
  for (auto it = alarms_.begin(); it != alarms_.end();) {
    if (it->second.scheduled_ms > now) {
      ++it;
      continue;
    }
    rang.push_back(alarm_json(it->second));
    if (auto next = after_ringing(it->second, now)) {
      it->second = std::move(*next);
      ++it;
    } else {
      it = alarms_.erase(it);
    }
  }
  arm();
  if (!rang.empty()) save();
  // The listeners may create or clear alarms: they hear after the list is settled.
  for (const Json& a : rang) ring_(a);
}

}  // namespace vesk::gtk
