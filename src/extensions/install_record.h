#pragma once
// What an extension's background hears when it starts: runtime.onInstalled
// the first time (reason "install") and after its version changed
// ("update", with the version before), runtime.onStartup at the first start
// of a run otherwise. A small record beside its stored data keeps the
// version it last ran with.
#include <filesystem>
#include <optional>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

enum class StartKind { None, Install, Update, Startup };

struct StartEvent {
  StartKind kind = StartKind::None;
  std::string previous_version;  // for Update
};

// `recorded`: the version of the record (nothing without one);
// `first_this_run`: the extension's first start since the program started.
StartEvent start_event(const std::optional<std::string>& recorded, const std::string& version, bool first_this_run);

// The event as the background's listeners get it: the event's name and its
// details ({reason, previousVersion}); nothing for None.
std::optional<std::pair<std::string, Json>> start_event_call(const StartEvent& e);

std::optional<std::string> read_install_record(const std::filesystem::path& file);
Result<void> write_install_record(const std::filesystem::path& file, const std::string& version);

}  // namespace vesk
