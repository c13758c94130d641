#pragma once
// The default-browser feature's part of AppState.

namespace vesk {

struct DefaultBrowserState {
  // The desktop names vesk as its default browser, as last read.
  bool is_default = false;
};

}  // namespace vesk
