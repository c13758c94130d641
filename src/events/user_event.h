#pragma once
// The closed set of events posted to the UI thread. Views' handlers and worker
// threads never touch AppState: they post one of these, and the loop handles
// them in posting order. The order of the variants is fixed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/types.h"
#include "util/result.h"

namespace vesk {

using TabId = std::uint32_t;

struct ShellMessage { std::string body; };
struct PageMessage { TabId tab; std::string body; };
struct TitleChanged { TabId tab; std::string title; };
struct PageLoad { TabId tab; bool started; std::string url; };
struct NavigationStarting { TabId tab; std::string url; };
// A page asked for a link in a new tab; `from` is its tab (none for the
// browser's own pages).
struct OpenInNewTab { std::string url; std::optional<TabId> from; bool background = false; };
// result: the installed folder, or an error text; `unreachable` when the
// store gave no answer at all (offline, say).
struct ExtInstalled { Result<std::string> result; bool last; bool unreachable = false; };
struct StoreResults { std::string query; Result<std::string> result; };
struct DownloadAsk { std::uint64_t id; std::string url; std::string suggested_path; };
struct DownloadStarted { std::uint64_t id; std::string url; std::string path; bool flag; };
struct DownloadChanged { std::uint64_t id; };
struct FileLinkIntercepted { TabId tab; std::string url; };
// `run` tells one direct transfer of the item from an earlier one that is
// no longer listened to.
struct DirectProgress { std::uint64_t id; std::uint64_t run; std::uint64_t received; std::uint64_t total; };
// bytes written, or an error text.
struct DirectFinished { std::uint64_t id; std::uint64_t run; Result<std::uint64_t> result; };
struct PopupMessage { std::uint64_t popup; std::string body; };
struct SecondInstance { std::string text; };
struct IconBytes { std::string bytes; std::string extension; };
struct FavIconFetched { std::uint64_t fav; std::optional<IconBytes> icon; };
struct BackgroundCopied { Result<std::string> result; };
struct CaptureExclusion { bool on; };
struct GameIcon { std::uint64_t game; std::optional<IconBytes> icon; };
// The extension's id always, failed checks included; result as above.
struct ExtUpdateResult { std::string id; Result<std::string> result; bool last; };
// An archive written (the archive's file name, or the error text); when
// written, what the backup list gains and loses with it.
struct WrittenBackup;
struct BackupDone {
  std::string kind;
  bool error;
  std::string text;
  std::shared_ptr<const WrittenBackup> written;
};
struct AudioDevice { std::string id; std::string name; };
// reachable: a sound server answered (the list is empty when none does).
struct AudioDevices { std::vector<AudioDevice> devices; std::string default_id; bool reachable = true; };
struct FullScreenChanged { TabId tab; bool on; };
struct AudioDeviceSaved { std::string id; };
// The vault's key derivation, done off the UI thread (it takes most of a
// second and must not freeze the window).
struct VaultJobResult;
struct VaultWorkDone { std::shared_ptr<VaultJobResult> result; };
// A native file dialog closed: what it was for, and the file, if one was chosen.
struct FileChosen { std::string purpose; std::optional<std::string> path; };
// The web process behind a view ended: a tab's, or (no tab) the bar's.
struct WebProcessGone { std::optional<TabId> tab; };
struct PageStateChanged { TabId tab; PageState state; };
struct FindCounted { TabId tab; unsigned matches; };
// A tab's top document was committed.
struct PageCommitted { TabId tab; std::string url; };
// A tab's top document could not be loaded.
struct LoadFailed { TabId tab; LoadFailure failure; };
// The engine listed the names it holds site data under for clean-up pass
// `pass` (none: it could not), then removed the pass's share.
struct SiteDataListed { std::uint64_t pass; std::optional<std::vector<std::string>> names; };
struct SiteDataCleared { std::uint64_t pass; bool ok; };
// A clean-up pass's plan, made off the UI thread from the engine's list.
struct PlannedPass;
struct CleanupPlanned { std::uint64_t pass; std::shared_ptr<PlannedPass> planned; };
// A message of the password manager's script in a tab (its own script
// world: page scripts cannot send these).
struct LoginMessage { TabId tab; std::string body; };
// Other backup work done off the UI thread: an archive checked for a
// restore and staged, imported or exported, archived vaults looked at.
struct BackupWork;
struct BackupWorkDone { std::shared_ptr<BackupWork> work; };

using UserEvent = std::variant<
    ShellMessage, PageMessage, TitleChanged, PageLoad, NavigationStarting,
    OpenInNewTab, ExtInstalled, StoreResults, DownloadAsk,
    DownloadStarted, DownloadChanged, FileLinkIntercepted, DirectProgress,
    DirectFinished, PopupMessage, SecondInstance, FavIconFetched,
    BackgroundCopied, CaptureExclusion, GameIcon, ExtUpdateResult, BackupDone,
    AudioDevices, FullScreenChanged, AudioDeviceSaved, VaultWorkDone, FileChosen,
    WebProcessGone, PageStateChanged, FindCounted, PageCommitted,
    LoadFailed, SiteDataListed, SiteDataCleared, CleanupPlanned, LoginMessage,
    BackupWorkDone>;

static_assert(std::variant_size_v<UserEvent> == 37);

}  // namespace vesk
