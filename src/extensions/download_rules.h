#pragma once
// What extensions see of the download list and may ask of it: a download
// as the API's DownloadItem object, the checks of downloads.download, the
// filters and order of downloads.search, and the changes onChanged tells.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extension_host.h"
#include "util/json.h"
#include "util/result.h"

namespace vesk {

// The API's words for "the item cannot do that", as Chrome gives them.
inline constexpr const char* kDlInvalidId = "Invalid downloadId";
inline constexpr const char* kDlNotWeb = "Invalid URL: only http and https addresses can be downloaded.";
inline constexpr const char* kDlNotInProgress = "Download must be in progress";
inline constexpr const char* kDlNotResumable = "DownloadItem.canResume must be true";
inline constexpr const char* kDlNotComplete = "Download must be complete";
inline constexpr const char* kDlFileGone = "Download file already deleted";
inline constexpr const char* kDlOpenPermission = "The \"downloads.open\" permission is required";
inline constexpr const char* kDlUserGesture = "User gesture required";
inline constexpr const char* kDlIconNotFound = "Icon not found";

// Downloads one extension may have running at once: each is a transfer on
// a thread of its own with its files held in the folder, so one that asks
// in a loop is refused past it and the browser keeps working.
inline constexpr std::size_t kMaxExtensionDownloads = 20;
inline constexpr const char* kDlTooMany = "Too many downloads in progress.";

// Whether extension `id` may start one more download: its items (DownloadItem
// objects) still in progress, with `waiting` more given an id whose item has
// not come yet (a save dialog still open), stay under the limit.
bool may_start_download(const std::vector<Json>& items, std::string_view id, std::size_t waiting);

// When the host first saw a download, and saw it end.
struct DownloadTimes {
  std::chrono::system_clock::time_point start{};
  std::optional<std::chrono::system_clock::time_point> end;
};

// "2027-01-03T18:55:00.123Z".
std::string iso_time(std::chrono::system_clock::time_point t);

// Chrome's interruption name ("NETWORK_FAILED", "USER_CANCELED", …) of the
// download list's reason for a failed (state 2) or cancelled (3) item.
std::string_view interrupt_name(int state, std::string_view reason);

// The media type the file's name suggests ("application/octet-stream"
// when it says nothing).
std::string_view download_mime(std::string_view path);

// The DownloadItem object of a download.
Json download_object(const DownloadEntry& entry, const DownloadTimes& times);

// downloads.download's options checked: only http and https addresses,
// GET without headers or body, a conflictAction of Chrome's, and a
// filename that stays inside the download folder. Sub-folders are not
// made: of "a/b/c.txt" the file is "c.txt" (in the folder itself).
Result<DownloadRequest> check_download_options(const Json& options);

// The plain file name a relative `filename` gives: every part checked
// (no "..", no absolute path, no "\", nothing a file name cannot be), the
// last one kept; the error is Chrome's "Invalid filename".
Result<std::string> download_file_component(std::string_view filename);

// downloads.search (and erase): the items of `items` (DownloadItem
// objects) the query picks, in its order, at most its limit. The error is
// Chrome's for a query it refuses; urlRegex and filenameRegex are refused.
Result<std::vector<Json>> search_downloads(std::vector<Json> items, const Json& query);

// onChanged's delta between two states of one item ({id, state:
// {previous, current}, …}); nothing when none of the fields it tells of
// changed (bytesReceived is not one, as in Chrome).
std::optional<Json> download_delta(const Json& before, const Json& after);

}  // namespace vesk
