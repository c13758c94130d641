#pragma once
// One extension's alarms on the main loop's clock: a single timer for the
// next one due; a repeating alarm is set again after it rang. Kept in a
// file beside its stored data after each change, read back when it starts
// again: an alarm missed while vesk was closed rings then.
#include <glib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "extensions/alarm_rules.h"

namespace vesk::gtk {

class ExtAlarms {
 public:
  using Ring = std::function<void(const Json& alarm)>;
  // An empty file: kept in memory only.
  ExtAlarms(bool packed, std::filesystem::path file, Ring ring);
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
  void save() const;
  static double now_ms();

  bool packed_;
  std::filesystem::path file_;
  Ring ring_;
  std::map<std::string, Alarm> alarms_;
  guint timer_ = 0;
};

}  // namespace vesk::gtk
