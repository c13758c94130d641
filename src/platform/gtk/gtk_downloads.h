#pragma once
// The engine's downloads: WebKitDownload behind the core's EngineDownload.
#include <webkit/webkit.h>

#include <memory>

#include "platform/web_view.h"

namespace vesk::gtk {

// Follows every download a network session starts and hands each to the
// handlers at its decide-destination (the engine then waits for the core's
// answer).
class DownloadWatch {
 public:
  DownloadWatch() = default;
  ~DownloadWatch();
  DownloadWatch(const DownloadWatch&) = delete;
  DownloadWatch& operator=(const DownloadWatch&) = delete;

  void set_handlers(DownloadHandlers handlers) { handlers_ = std::move(handlers); }
  void watch(WebKitNetworkSession* session);

 private:
  class Download;
  void start(WebKitDownload* d, bool ephemeral);
  void forget(Download* d);

  DownloadHandlers handlers_;
  std::vector<std::shared_ptr<Download>> running_;
  std::vector<WebKitNetworkSession*> sessions_;
};

}  // namespace vesk::gtk
