// The extension API's pure rules: which calls a manifest allows, the
// permissions API's answers, alarm times on a given clock, and what the
// background hears when it starts.
#include <gtest/gtest.h>

#include "extensions/alarm_rules.h"
#include "extensions/api_permissions.h"
#include "extensions/install_record.h"
#include "test_support.h"

namespace vesk {
namespace {

// permission_for names the permission a method needs, and call_refusal holds that against the
// manifest. The first manifest has all that the table needs, so no row may be refused; the second
// has none of it, so a row is refused exactly when it needs something.
TEST(ApiPermissions, EachCallNeedsWhatChromeAsksFor) {
  Json with = Json::parse(R"({"permissions": ["storage", "alarms", "notifications"]})");
  Json without = Json::parse(R"({"permissions": ["tabs", "https://a.example/*"]})");
  struct Case {
    const char* method;
    const char* needs;  // "" when every extension may call it
  } cases[] = {
      {"storage.get", "storage"},         {"storage.set", "storage"},
      {"storage.getBytesInUse", "storage"}, {"alarms.create", "alarms"},
      {"alarms.clearAll", "alarms"},      {"notifications.create", "notifications"},
      {"runtime.sendMessage", ""},        {"port.connect", ""},
      {"permissions.request", ""},        {"runtime.openOptionsPage", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(permission_for(c.method), c.needs) << c.method;
    EXPECT_FALSE(call_refusal(with, c.method)) << c.method;
    auto refused = call_refusal(without, c.method);
    EXPECT_EQ(refused.has_value(), *c.needs != '\0') << c.method;
    if (refused) {
      EXPECT_NE(refused->find(std::string("\"") + c.needs + "\" permission"), std::string::npos) << *refused;
    }
  }
  // A bare string must not count as a list, even when its text equals the permission's name. A
  // manifest without the key grants nothing either.
  EXPECT_TRUE(call_refusal(Json::parse(R"({"permissions": "storage"})"), "storage.get")) << "not a list";
  EXPECT_TRUE(call_refusal(Json::parse("{}"), "storage.get"));
}

// Held means listed under permissions or host_permissions. Optional entries are known but not
// held, so asking for them answers false, while asking for something the manifest never lists is
// an error. Removing fails as soon as one requested entry is required, even beside an optional
// one. An empty request is contained and granted, with nothing to remove.
TEST(ApiPermissions, OnlyWhatIsHeldIsGrantedAndNothingRequiredIsRemoved) {
  Json manifest = Json::parse(R"({
    "permissions": ["storage", "https://a.example/*"],
    "host_permissions": ["*://*.b.example/*"],
    "optional_permissions": ["alarms"],
    "optional_host_permissions": ["https://c.example/*"]})");
  struct Case {
    const char* request;
    bool contains;
    const char* request_answer;  // "true", "false" or an error
    const char* remove_answer;
  } cases[] = {
      {R"({"permissions": ["storage"]})", true, "true", "You cannot remove required permissions."},
      {R"({"origins": ["https://a.example/*"]})", true, "true", "You cannot remove required permissions."},
      {R"({"origins": ["https://www.b.example/*"]})", true, "true", "You cannot remove required permissions."},
      {R"({"permissions": ["alarms"]})", false, "false", "false"},
      {R"({"origins": ["https://c.example/*"]})", false, "false", "false"},
      {R"({"permissions": ["storage", "alarms"]})", false, "false", "You cannot remove required permissions."},
      {R"({"permissions": ["tabs"]})", false, "Only permissions specified in the manifest may be requested.", "false"},
      {R"({"origins": ["https://d.example/*"]})", false, "Only permissions specified in the manifest may be requested.", "false"},
      {R"({})", true, "true", "false"},
  };
  // Flattens a Result<bool> to one string, so that a table column can hold true, false or the
  // error text.
  auto text = [](const Result<bool>& r) { return r ? std::string(*r ? "true" : "false") : r.error(); };
  for (const Case& c : cases) {
    Json request = Json::parse(c.request);
    EXPECT_EQ(permissions_contain(manifest, request), c.contains) << c.request;
    EXPECT_EQ(text(request_permissions(manifest, request)), c.request_answer) << c.request;
    EXPECT_EQ(text(remove_permissions(manifest, request)), c.remove_answer) << c.request;
  }
  // The host pattern written under permissions is moved to the origins, ahead of those from
  // host_permissions. Optional entries appear in neither list.
  HeldPermissions held = held_permissions(manifest);
  EXPECT_EQ(held.permissions, std::vector<std::string>{"storage"});
  // The extra parentheses are needed because the preprocessor would take the comma inside the
  // braces as a new macro argument.
  EXPECT_EQ(held.origins, (std::vector<std::string>{"https://a.example/*", "*://*.b.example/*"}));
  EXPECT_TRUE(permissions_contain(Json::parse(R"({"host_permissions": ["<all_urls>"]})"),
                                  Json::parse(R"({"origins": ["https://*.any.example/*"]})")));
}

// The first ring comes from when or the delay, and from the period if neither is given; with a
// delay of 3 and a period of 1 it is 3 minutes away. A delay of 0.1 minutes is 6 s and is raised
// to 30 s when packed, and a period of 0.2 likewise becomes 0.5. Giving both when and a delay,
// giving no time at all, a negative delay or a text is an error.
TEST(AlarmRules, WhenAnAlarmRingsOnAGivenClock) {
  const double now = 1'700'000'000'000.0;
  struct Case {
    const char* info;
    bool packed;
    double scheduled;      // ms after now; NAN for an error
    double period;         // minutes, 0 when none
  } cases[] = {
      {R"({"delayInMinutes": 1})", true, 60000, 0},
      {R"({"delayInMinutes": 0.1})", true, 30000, 0},     // Chrome's 30 s floor
      {R"({"delayInMinutes": 0.1})", false, 6000, 0},     // an unpacked folder gets its delay
      {R"({"periodInMinutes": 2})", true, 120000, 2},     // the first ring after one period
      {R"({"periodInMinutes": 0.2})", true, 30000, 0.5},
      {R"({"when": 1700000000500, "periodInMinutes": 1})", true, 500, 1},
      {R"({"delayInMinutes": 3, "periodInMinutes": 1})", true, 180000, 1},
      {R"({"when": 1, "delayInMinutes": 1})", true, NAN, 0},
      {R"({})", true, NAN, 0},
      {R"({"delayInMinutes": -1})", false, NAN, 0},
      {R"({"delayInMinutes": "soon"})", true, NAN, 0},
  };
  for (const Case& c : cases) {
    auto a = make_alarm("n", Json::parse(c.info), now, c.packed);
    // NAN compares unequal to everything, itself included, so the error rows can only be told by
    // isnan.
    if (std::isnan(c.scheduled)) {
      EXPECT_FALSE(a) << c.info;
      continue;
    }
    ASSERT_TRUE(a) << c.info << ": " << a.error();
    EXPECT_DOUBLE_EQ(a->scheduled_ms - now, c.scheduled) << c.info;
    EXPECT_EQ(a->period_minutes.value_or(0), c.period) << c.info;
    EXPECT_EQ(a->name, "n");
  }
  // A null name gives the empty name, while a number as name is refused.
  EXPECT_EQ(make_alarm(nullptr, Json::parse(R"({"delayInMinutes": 1})"), now, true)->name, "");
  EXPECT_FALSE(make_alarm(5, Json::parse(R"({"delayInMinutes": 1})"), now, true));
}

// The next ring is counted from the scheduled time, not from the moment it rang: due at 1000 and
// rung at 1005, a one-minute alarm is next due at 61000, so small delays don't add up. If that
// time has long passed, it is counted from now: 500000 plus 60000.
TEST(AlarmRules, ARepeatingAlarmKeepsItsRhythmAndAOneOffEnds) {
  Alarm once{"once", 1000, std::nullopt};
  EXPECT_FALSE(after_ringing(once, 1000));
  Alarm every{"every", 1000, 1.0};
  auto next = after_ringing(every, 1005);
  ASSERT_TRUE(next);
  EXPECT_DOUBLE_EQ(next->scheduled_ms, 61000);
  // Woken long after several periods: once, then a period from now.
  next = after_ringing(every, 500000);
  ASSERT_TRUE(next);
  EXPECT_DOUBLE_EQ(next->scheduled_ms, 560000);
  // Never faster than once a second.
  EXPECT_DOUBLE_EQ(after_ringing(Alarm{"fast", 1000, 0.0}, 1000)->scheduled_ms, 2000);
  EXPECT_EQ(alarm_json(every), Json::parse(R"({"name": "every", "scheduledTime": 1000, "periodInMinutes": 1.0})"));
  EXPECT_EQ(alarm_json(once), Json::parse(R"({"name": "once", "scheduledTime": 1000})"));
}

// Each entry is judged alone, so a damaged one is dropped without losing its neighbours. Both name
// and time are required, and a period that is present must be a number and not negative.
TEST(AlarmRules, KeptAlarmsAreReadBackAndAnythingElseSkipped) {
  Json kept = Json::parse(R"([
    {"name": "once", "scheduledTime": 1000},
    {"name": "every", "scheduledTime": 2000, "periodInMinutes": 1.5},
    {"name": 5, "scheduledTime": 1},
    {"name": "no-time"},
    {"name": "bad-period", "scheduledTime": 1, "periodInMinutes": "often"},
    {"name": "negative", "scheduledTime": 1, "periodInMinutes": -1},
    "text"])");
  std::vector<Alarm> read = alarms_from_json(kept);
  ASSERT_EQ(read.size(), 2u);
  // Writing an alarm that was read must give the kept entry again, so nothing is lost over a
  // restart, including the absence of a period.
  EXPECT_EQ(alarm_json(read[0]), kept[0]);
  EXPECT_EQ(alarm_json(read[1]), kept[1]);
  EXPECT_TRUE(alarms_from_json(Json::object()).empty());
  // All these entries are valid, so it is the cap alone that holds the result at kMaxAlarms.
  Json many = Json::array();
  for (std::size_t i = 0; i < kMaxAlarms + 10; ++i) many.push_back({{"name", std::to_string(i)}, {"scheduledTime", 1}});
  EXPECT_EQ(alarms_from_json(many).size(), kMaxAlarms);
}

// The recorded version is compared with the running one, "2.0" here. No record means install and a
// different version means update; the same version means startup, but only the first time in a
// run.
TEST(InstallRecord, TheBackgroundHearsInstallUpdateOrStartup) {
  struct Case {
    std::optional<std::string> recorded;
    bool first_this_run;
    const char* event;  // "" for none
    Json details;
  } cases[] = {
      {std::nullopt, true, "runtime.onInstalled", {{"reason", "install"}}},
      {std::nullopt, false, "runtime.onInstalled", {{"reason", "install"}}},
      {"1.0", true, "runtime.onInstalled", {{"reason", "update"}, {"previousVersion", "1.0"}}},
      {"2.0", true, "runtime.onStartup", nullptr},
      {"2.0", false, "", nullptr},  // switched on again in the same run
  };
  for (const Case& c : cases) {
    auto call = start_event_call(start_event(c.recorded, "2.0", c.first_this_run));
    // The two must agree before call is used: an empty event name in the row stands for no call at
    // all.
    ASSERT_EQ(call.has_value(), *c.event != '\0') << c.recorded.value_or("none");
    if (!call) continue;
    EXPECT_EQ(call->first, c.event);
    EXPECT_EQ(call->second, c.details);
  }
  test::TempDir dir;
  // The "sub" folder is not made here, so the write has to create it.
  std::filesystem::path record = dir.path() / "sub" / "x.install.json";
  EXPECT_FALSE(read_install_record(record));
  ASSERT_TRUE(write_install_record(record, "3.1"));
  EXPECT_EQ(read_install_record(record), "3.1");
  // An unreadable record reads as none, which the table above treats as a fresh install.
  test::put_file(record, "not json");
  EXPECT_FALSE(read_install_record(record));
}

}  // namespace
}  // namespace vesk
