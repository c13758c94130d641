#pragma once
// One extension's alarms on the main loop's clock: a single timer for the
// next one due; a repeating alarm is set again after it rang. They last
// while the extension runs (not over a restart of the program).
#include <glib.h>

#include <functional>
#include <map>
#include <string>

#include "extensions/alarm_rules.h"

namespace vesk::gtk {

class ExtAlarms {
 public:
  using Ring = std::function<void(const Json& alarm)>;
  ExtAlarms(bool packed, Ring ring) : packed_(packed), ring_(std::move(ring)) {}
  ~ExtAlarms();
  ExtAlarms(const ExtAlarms&) = delete;
  ExtAlarms& operator=(const ExtAlarms&) = delete;

  Result<void> create(const Json& name, const Json& info);
  Json get(const std::string& name) const;  // null when there is none
  Json all() const;
  bool clear(const std::string& name);
  bool clear_all();

 private:
  void arm();
  void ring_due();
  static double now_ms();

  bool packed_;
  Ring ring_;
  std::map<std::string, Alarm> alarms_;
  guint timer_ = 0;
};

}  // namespace vesk::gtk
