/*
 * Decides which start event an extension's background gets and keeps the version that decision
 * rests on. read_install_record yields the recorded version, start_event compares it with the
 * current one, and start_event_call turns the outcome into an event name and its details. The
 * comparison needs the old record, so the file has to be read before write_install_record replaces
 * it.
 */
#include "extensions/install_record.h"

#include <system_error>

#include "util/files.h"

namespace vesk {

StartEvent start_event(const std::optional<std::string>& recorded, const std::string& version, bool first_this_run) {
  // The order matters: a missing record or a changed version wins over a plain startup, even on
  // the first start of a run.
  if (!recorded) return {StartKind::Install, ""};
  if (*recorded != version) return {StartKind::Update, *recorded};
  if (first_this_run) return {StartKind::Startup, ""};
  return {};
}

std::optional<std::pair<std::string, Json>> start_event_call(const StartEvent& e) {
  switch (e.kind) {
    case StartKind::Install: return std::pair<std::string, Json>{"runtime.onInstalled", {{"reason", "install"}}};
    case StartKind::Update:
      return std::pair<std::string, Json>{"runtime.onInstalled",
                                          {{"reason", "update"}, {"previousVersion", e.previous_version}}};
    case StartKind::Startup: return std::pair<std::string, Json>{"runtime.onStartup", nullptr};
    case StartKind::None: break;
  }
  return std::nullopt;
}

std::optional<std::string> read_install_record(const std::filesystem::path& file) {
  auto bytes = read_file(file, 64 * 1024);
  if (!bytes) return std::nullopt;
  auto j = parse_json(*bytes);
  // The object test comes first because indexing another kind of value by key would fail; a
  // missing "version" reads as null and is refused.
  if (!j || !j->is_object() || !(*j)["version"].is_string()) return std::nullopt;
  return (*j)["version"].get<std::string>();
}

Result<void> write_install_record(const std::filesystem::path& file, const std::string& version) {
  std::error_code ec;
  // The error code is not looked at: the result returned is that of the write below.
  std::filesystem::create_directories(file.parent_path(), ec);
  Json j = {{"version", version}};
  return write_file_atomic(file, j.dump());
}

}  // namespace vesk
