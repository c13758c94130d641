#pragma once
// What a feature of the browser plugs into the core: the shell commands it
// claims, its share of the events and of the timer pass, and its members of
// the snapshots. Every part is optional. The list of features
// (app/features.cpp) holds one line per feature; the loop, the dispatcher and
// the snapshot builders walk it in its order.
#include <optional>
#include <span>
#include <string_view>

#include "main/app/app_state.h"
#include "main/ipc/args.h"
#include "util/json.h"

namespace vesk {

using CommandHandler = void (*)(AppState&, const IpcMessage&);

// A shell command a feature claims. A name ending in '*' claims every name
// that starts with what comes before the '*'. A null handler marks a command
// of a part this build does not have yet: it does nothing.
struct Command {
  std::string_view name;
  CommandHandler handler = nullptr;
};

using SnapshotSection = void (*)(AppState&, OrderedJson&);

struct Feature {
  std::span<const Command> commands;
  // Reads its files at start-up, before the first page is drawn.
  void (*start)(AppState&) = nullptr;
  // Sees every event the loop does not route itself; ignores the others.
  void (*on_event)(AppState&, UserEvent&) = nullptr;
  // Its work in the timer pass; returns when it next has work, if ever.
  std::optional<TimePoint> (*timer)(AppState&, TimePoint now) = nullptr;
  // At quit, once the tabs are closed: its last work. While busy says that
  // work still runs, the exit waits for it (up to kQuitLimit).
  void (*quit)(AppState&) = nullptr;
  bool (*busy)(const AppState&) = nullptr;
  // Adds its members to the bar, side and panel snapshots.
  SnapshotSection bar = nullptr;
  SnapshotSection side = nullptr;
  SnapshotSection panel = nullptr;
};

// Every feature, in the order their snapshot members, events and timer work
// come.
std::span<const Feature* const> features();

// The handler of a shell command: the first claim in the list's order; null
// when nothing claims the name or its part is not built.
CommandHandler find_command(std::string_view name);

}  // namespace vesk
