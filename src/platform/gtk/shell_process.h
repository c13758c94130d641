#pragma once
// The web process of the program's own views (bar, side column, panel) runs
// its scripts without the JIT: their work is small (a few snapshots a
// second), and the process then holds no writable code and none of the
// JIT's memory (some 8 MiB). The engine reads the variable when a web
// process starts, and a web process starts inside the load that needs it,
// so the variable is turned off around the loads of those views only.
//
// It is set to what pages run with when the backend is made, before any
// thread runs, and only ever changed in place after that: the
// environment's table is never reallocated while another thread reads it.
#include <glib.h>

#include <string>

#include "platform/web_view.h"

namespace vesk::gtk {

inline constexpr const char* kJitVariable = "JSC_useJIT";

// What web pages run with: the person's own setting when vesk was started
// with one (someone who turned the JIT off keeps it off), else the engine's
// default. Read once, when the backend is made.
inline const std::string& jit_for_pages() {
  static const std::string value = [] {
    const char* own = g_getenv(kJitVariable);
    return std::string(own && *own ? own : "true");
  }();
  return value;
}

// Bar, side column and panel: the views that share the program's own process.
inline bool in_shell_process(ViewKind kind) { return kind == ViewKind::Shell || kind == ViewKind::Panel; }

// For the length of one load (or reload) of a view.
class ShellProcessStart {
 public:
  explicit ShellProcessStart(ViewKind kind) : shell_(in_shell_process(kind)) {
    if (shell_) g_setenv(kJitVariable, "false", TRUE);
  }
  ~ShellProcessStart() {
    if (shell_) g_setenv(kJitVariable, jit_for_pages().c_str(), TRUE);
  }
  ShellProcessStart(const ShellProcessStart&) = delete;
  ShellProcessStart& operator=(const ShellProcessStart&) = delete;

 private:
  bool shell_;
};

}  // namespace vesk::gtk
