#pragma once
// A system library opened at its first use instead of being linked, its
// calls found by name into a table of its user's (util/curl_handles.h,
// platform/gtk/pulse_library.h).
#include <dlfcn.h>

namespace vesk {

class LateLibrary {
 public:
  // Kept open for the rest of the run: the library's threads and callbacks
  // may outlive any one user.
  explicit LateLibrary(const char* soname) : lib_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {}

  template <class Call>
  void find(const char* name, Call& call) {
    call = lib_ ? reinterpret_cast<Call>(dlsym(lib_, name)) : nullptr;
    complete_ = complete_ && call;
  }
  // The library is there and has every call asked for.
  bool complete() const { return lib_ && complete_; }

 private:
  void* lib_;
  bool complete_ = true;
};

}  // namespace vesk
