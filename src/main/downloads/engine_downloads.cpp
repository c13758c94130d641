#include "main/downloads/engine_downloads.h"

#include "main/downloads/download_target.h"
#include "main/ipc/toast.h"

namespace vesk {

namespace fs = std::filesystem;

fs::path effective_download_dir(AppState& s) {
  std::error_code ec;
  if (!s.settings.dl_dir.empty() && fs::is_directory(s.settings.dl_dir, ec)) return s.settings.dl_dir;
  return s.platform->system().download_dir();
}

void watch_engine_downloads(AppState& s) {
  ProxyPtr proxy = s.proxy;
  AppState* state = &s;
  DownloadHandlers h;
  // Runs inside the engine's callback on the UI thread: it only reads the
  // folder setting.
  h.destination = [state](const std::string& url, const std::string& suggested) -> fs::path {
    fs::path folder = effective_download_dir(*state);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return free_download_path(folder, download_file_name(url, suggested)).value_or(fs::path());
  };
  h.on_started = [proxy](const fs::path& path) {
    proxy->post(DownloadStarted{0, "", path.string(), false});
  };
  h.on_finished = [proxy](const fs::path& path, std::optional<DownloadFailure> failure) {
    proxy->post(DownloadEnded{path.string(), failure});
  };
  s.web->set_download_handlers(std::move(h));
}

void download_ended(AppState& s, const DownloadEnded& e) {
  std::string name = fs::path(e.path).filename().string();
  if (!e.failure) return toast(s, "T\xC3\xA9l\xC3\xA9" "charg\xC3\xA9 : " + name);
  switch (*e.failure) {
    case DownloadFailure::Cancelled:
      return toast(s, "Annul\xC3\xA9 : " + name);
    case DownloadFailure::Disk:
      return toast(s, "\xC3\x89" "chec (probl\xC3\xA8me d'\xC3\xA9" "criture du fichier) : " + name);
    case DownloadFailure::Network:
      return toast(s, "\xC3\x89" "chec (connexion perdue) : " + name);
  }
}

void engine_download_event(AppState& s, UserEvent& event) {
  if (auto* started = std::get_if<DownloadStarted>(&event))
    toast(s, "T\xC3\xA9l\xC3\xA9" "chargement : " + fs::path(started->path).filename().string());
  else if (auto* ended = std::get_if<DownloadEnded>(&event))
    download_ended(s, *ended);
}

}  // namespace vesk
