#pragma once
// WebKitGTK plays no <video> from a custom scheme (its media backend has no
// source for one). The start page's background video is therefore answered
// by the same page server over loopback HTTP: 127.0.0.1, a random port, a
// secret per run in the path, the background route only, ranges honoured.
#include <string>

#include "platform/web_view.h"

namespace vesk::gtk {

class MediaServer {
 public:
  explicit MediaServer(SchemeHandler serve);
  // "http://127.0.0.1:<port>/<secret>", or "" when no socket could be had.
  const std::string& base_url() const { return base_url_; }

 private:
  std::string base_url_;
};

}  // namespace vesk::gtk
