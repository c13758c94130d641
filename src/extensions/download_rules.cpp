/*
 * Checks the options and queries an extension passes for downloads, and turns the download list's
 * entries into the JSON items it gets back. A request goes through check_download_options, which
 * refuses what it cannot honour and yields an address, perhaps a name and perhaps a wish to ask.
 * An entry goes through download_object, and search_downloads, may_start_download and
 * download_delta work on items of that shape, so the field names and state words it writes must
 * agree with the tables here. No state is kept between calls: entries, times and the count of
 * waiting downloads all come in as arguments.
 */
#include "extensions/download_rules.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <span>

#include "downloads/file_name.h"
#include "downloads/reasons.h"
#include "util/media_types.h"
#include "util/text.h"
#include "util/url/url.h"

namespace vesk {

namespace {

// Scanned from the top by interrupt_name, so the first row with an equal reason wins. Several
// reasons may share one name.
struct ReasonName {
  std::string_view reason, name;
};

// The list's reasons (engine and direct transfers alike) and the names
// Chrome gives those causes.
const ReasonName kReasonNames[] = {
    {kReasonWriteProblem, "FILE_FAILED"},
    {kReasonAccessDenied, "FILE_ACCESS_DENIED"},
    {kReasonDiskFull, "FILE_NO_SPACE"},
    {kReasonNameTooLong, "FILE_NAME_TOO_LONG"},
    {kReasonBlocked, "FILE_BLOCKED"},
    {kReasonConnectionLost, "NETWORK_FAILED"},
    {kReasonLoginNeeded, "SERVER_UNAUTHORIZED"},
    {kReasonSiteRefused, "SERVER_FAILED"},
    {kReasonShutDown, "USER_SHUTDOWN"},
    {kReasonEngineCrashed, "CRASH"},
    {kDirectNoConnection, "NETWORK_FAILED"},
    {kDirectNotFound, "SERVER_BAD_CONTENT"},
    {kDirectWriteFailed, "FILE_FAILED"},
    {kDirectCancelled, "USER_CANCELED"},
    {kDirectNotFinalised, "FILE_FAILED"},
};

// Types of files people download, beyond those vesk serves itself.
constexpr MediaType kDownloadTypes[] = {
    {"pdf", "application/pdf", false},   {"zip", "application/zip", false},
    {"gz", "application/gzip", false},   {"tgz", "application/gzip", false},
    {"xz", "application/x-xz", false},   {"bz2", "application/x-bzip2", false},
    {"7z", "application/x-7z-compressed", false}, {"tar", "application/x-tar", false},
    {"deb", "application/vnd.debian.binary-package", false}, {"rpm", "application/x-rpm", false},
    {"exe", "application/vnd.microsoft.portable-executable", false}, {"msi", "application/x-msi", false},
    {"csv", "text/csv", false},          {"xml", "application/xml", false},
    {"epub", "application/epub+zip", false}, {"iso", "application/x-iso9660-image", false},
};

// The fields onChanged tells of (bytesReceived is not one).
constexpr std::array<const char*, 11> kDeltaFields = {"url", "finalUrl", "filename", "danger", "mime", "startTime",
                                                     "endTime", "state", "error", "totalBytes", "exists"};

// Query members that pick by equal value.
constexpr std::array<const char*, 15> kExactFields = {"id", "url", "finalUrl", "filename", "state", "danger",
                                                     "mime", "paused", "error", "bytesReceived", "totalBytes",
                                                     "fileSize", "exists", "startTime", "endTime"};

// Query members not read here: refused rather than leaving the answer
// wider than asked.
constexpr std::array<const char*, 8> kRefusedFields = {"urlRegex",      "filenameRegex", "finalUrlRegex",
                                                       "startedBefore", "startedAfter",  "endedBefore",
                                                       "endedAfter",    "cookieStoreId"};

// The same words download_object writes as "state"; a word changed in one place only would make a
// state search refuse it or find nothing.
constexpr std::array<const char*, 3> kStates = {"in_progress", "interrupted", "complete"};
// All three are accepted, but only "prompt" changes the request.
constexpr std::array<std::string_view, 3> kConflictActions = {"uniquify", "overwrite", "prompt"};

// The term must already be in lower case, since only the item's text is folded here. A missing or
// non-string field contains nothing.
bool contains_text(const Json& item, const char* key, const std::string& term) {
  auto it = item.find(key);
  return it != item.end() && it->is_string() && ascii_lower(it->get<std::string>()).find(term) != std::string::npos;
}

// Each term is in the address or the file's name; a "-term" in neither.
bool terms_match(const Json& item, const Json& terms) {
  // Terms are joined by "and": the first that fails decides, and an empty list matches every item.
  // Terms that are not strings are passed over.
  for (const Json& t : terms) {
    if (!t.is_string()) continue;
    std::string term = ascii_lower(t.get<std::string>());
    // A lone "-" is looked for as it stands, since dropping the dash would leave an empty term,
    // which is found in every text.
    bool negated = term.starts_with('-') && term.size() > 1;
    if (negated) term.erase(0, 1);
    bool found = contains_text(item, "url", term) || contains_text(item, "filename", term);
    // Fails for a plain term that is missing and for a negated one that is present: "-pdf" with
    // "a.pdf" gives found and negated both true, so the item is out.
    if (found == negated) return false;
  }
  return true;
}

// Gives null for an absent key, so callers treat "not given" and an explicit null alike. The value
// is a copy, so it may outlive the item.
Json member(const Json& item, const std::string& key) {
  auto it = item.find(key);
  return it == item.end() ? Json() : *it;
}

}  // namespace

std::string iso_time(std::chrono::system_clock::time_point t) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  // Broken down as UTC, which the closing "Z" promises; local time here would shift every
  // startTime and endTime.
  gmtime_r(&secs, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
  return buf;
}

// State 3 is a cancellation whatever the reason says. Otherwise an exact reason is tried first,
// then the prefix of a site's answer, whose text goes on after it, and anything unknown counts as
// a file failure.
std::string_view interrupt_name(int state, std::string_view reason) {
  if (state == 3) return "USER_CANCELED";
  for (const ReasonName& r : kReasonNames)
    if (r.reason == reason) return r.name;
  // The direct transfer's "the site answered 500" and its kind.
  if (reason.starts_with(kDirectSiteAnswered)) return "SERVER_BAD_CONTENT";
  return "FILE_FAILED";
}

// Goes by the name alone; the file is not opened. Only the last extension counts, so "a.tar.gz" is
// looked up as "gz".
std::string_view download_mime(std::string_view path) {
  // The folders are cut off first, so that a dot in one of them, as in "v1.2/readme", is not taken
  // for the start of an extension.
  auto slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.find_last_of('.');
  // A leading dot marks a hidden file, not an extension: ".zip" alone gets the general type.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string ext = ascii_lower(name.substr(dot + 1));
  // Earlier tables win when an extension stands in more than one. Parameters after ';' are cut
  // off, so "text/html; charset=utf-8" would give "text/html".
  for (std::span<const MediaType> table : {std::span<const MediaType>(kMediaTypes), std::span<const MediaType>(kPageFileTypes),
                            std::span<const MediaType>(kDownloadTypes)})
    for (const MediaType& m : table)
      if (m.extension == ext) return m.mime.substr(0, m.mime.find(';'));
  return "application/octet-stream";
}

// An unknown size is written as -1, and fileSize stays -1 until the entry is complete.
Json download_object(const DownloadEntry& entry, const DownloadTimes& times) {
  const char* state = entry.state == 0 ? "in_progress" : entry.state == 1 ? "complete" : "interrupted";
  Json j = {{"id", entry.id},
            {"url", entry.url},
            {"finalUrl", entry.url},
            {"referrer", ""},
            {"filename", entry.path},
            {"incognito", false},
            {"danger", "safe"},
            {"mime", std::string(download_mime(entry.path))},
            {"startTime", iso_time(times.start)},
            {"state", state},
            {"paused", false},
            {"canResume", false},
            {"bytesReceived", entry.received},
            {"totalBytes", entry.total > 0 ? Json(entry.total) : Json(-1)},
            {"fileSize", entry.state == 1 ? Json(entry.received) : Json(-1)},
            {"exists", entry.exists}};
  // endTime, error and byExtensionId are left out, not set to null, when they do not apply;
  // member() reads both the same way.
  if (times.end) j["endTime"] = iso_time(*times.end);
  if (entry.state >= 2) j["error"] = std::string(interrupt_name(entry.state, entry.reason));
  if (!entry.by_extension.empty()) j["byExtensionId"] = entry.by_extension;
  return j;
}

// Returns only the last part of a relative path: "a/b.txt" gives "b.txt". The folders before it
// are checked as strictly as the name, then dropped.
Result<std::string> download_file_component(std::string_view filename) {
  const Result<std::string> invalid = fail("Invalid filename");
  if (filename.empty() || filename.starts_with('/') || filename.find('\\') != std::string_view::npos ||
      filename.find('\0') != std::string_view::npos)
    return invalid;
  std::string last;
  std::size_t start = 0;
  // "<=" lets a trailing slash be seen: for "a/" the second round starts at 2, the size, finds an
  // empty part and refuses. Without a trailing slash, start ends at size + 1 and the loop stops.
  while (start <= filename.size()) {
    std::size_t end = std::min(filename.find('/', start), filename.size());
    std::string_view part = filename.substr(start, end - start);
    // Each part must already be a plain name: nothing is bent into one.
    if (part.empty() || part == "." || part == ".." || plain_file_name(part) != part) return invalid;
    last = std::string(part);
    start = end + 1;
  }
  return last;
}

// The checks run in order and the first to fail gives the message. Options not named here are
// ignored.
Result<DownloadRequest> check_download_options(const Json& options) {
  if (!options.is_object()) return fail("Invalid download options.");
  DownloadRequest request;
  Json url = member(options, "url");
  if (!url.is_string()) return fail("Invalid URL");
  auto parsed = parse_url(url.get<std::string>());
  if (!parsed) return fail("Invalid URL");
  if (parsed->scheme != "http" && parsed->scheme != "https")
    return fail(std::string(kDlNotWeb));
  // The parser's own spelling of the address is kept, not the caller's text.
  request.url = parsed->href();
  Json method = member(options, "method");
  // Compared exactly, so "get" is refused as well.
  if (!method.is_null() && method != "GET") return fail("Only GET downloads are supported.");
  Json headers = member(options, "headers"), body = member(options, "body");
  if (!headers.is_null() && !(headers.is_array() && headers.empty()))
    return fail("Request headers are not supported.");
  if (!body.is_null()) return fail("A request body is not supported.");
  Json conflict = member(options, "conflictAction");
  if (!conflict.is_null()) {
    // A value that is not a string becomes "?", which is no known action and so is refused below.
    std::string c = conflict.is_string() ? conflict.get<std::string>() : "?";
    if (std::find(kConflictActions.begin(), kConflictActions.end(), c) == kConflictActions.end())
      return fail("Invalid conflictAction: " + c);
    // Nothing is ever written over: "overwrite" takes a free name too, and
    // "prompt" lets the person choose in the save dialog.
    if (c == "prompt") request.ask = true;
  }
  Json filename = member(options, "filename");
  if (!filename.is_null()) {
    if (!filename.is_string()) return fail("Invalid filename");
    auto name = download_file_component(filename.get<std::string>());
    if (!name) return fail(name.error());
    request.name = *name;
  }
  Json save_as = member(options, "saveAs");
  // Either wish is enough: "prompt" with saveAs false still asks. With neither given, ask stays
  // unset, which differs from false.
  if (save_as.is_boolean()) request.ask = save_as.get<bool>() || request.ask.value_or(false);
  return request;
}

// The whole query is checked before any item is looked at, so a bad one gives an error and never a
// partial answer. Then items are filtered, sorted and cut to the limit, in that order.
Result<std::vector<Json>> search_downloads(std::vector<Json> items, const Json& query) {
  Json q = query.is_object() ? query : Json::object();
  // The key's presence is enough to refuse, even when its value is null.
  for (const char* key : kRefusedFields)
    if (q.contains(key)) return fail(std::string(key) + " is not supported.");
  if (Json state = member(q, "state"); !state.is_null() &&
      std::find(kStates.begin(), kStates.end(), state.is_string() ? state.get<std::string>() : "") == kStates.end())
    return fail("Invalid state");
  if (Json danger = member(q, "danger"); !danger.is_null() && !danger.is_string()) return fail("Invalid danger type");
  Json limit_of = member(q, "limit");
  // Holds when no limit is given; an explicit 0 lifts the limit altogether.
  long long limit = 1000;
  if (!limit_of.is_null()) {
    if (!limit_of.is_number_integer() || limit_of.get<long long>() < 0) return fail("Invalid query limit");
    limit = limit_of.get<long long>();
  }
  std::vector<std::pair<std::string, bool>> order;  // field, descending
  Json order_by = member(q, "orderBy");
  // A single field name is taken as a list of one.
  if (order_by.is_string()) order_by = Json::array({order_by});
  if (!order_by.is_null() && !order_by.is_array()) return fail("Invalid orderBy field");
  for (const Json& o : order_by.is_array() ? order_by : Json::array()) {
    std::string field = o.is_string() ? o.get<std::string>() : "";
    bool descending = field.starts_with('-');
    if (descending) field.erase(0, 1);
    if (field.empty() || std::find_if(kExactFields.begin(), kExactFields.end(),
                                      [&](const char* f) { return field == f; }) == kExactFields.end())
      return fail("Invalid orderBy field");
    order.emplace_back(field, descending);
  }
  if (order.empty()) order.emplace_back("id", false);  // the order they started in

  std::vector<Json> out;
  for (Json& item : items) {
    bool keep = true;
    // Values are compared as JSON, so id "5" does not match the number 5, and times match only
    // when their text is the same.
    for (const char* key : kExactFields)
      if (q.contains(key) && !q[key].is_null() && member(item, key) != q[key]) keep = false;
    if (Json terms = member(q, "query"); terms.is_array() && !terms_match(item, terms)) keep = false;
    // Both size bounds are strict: totalBytesGreater 100 leaves out an item of exactly 100.
    Json total = member(item, "totalBytes");
    if (Json more = member(q, "totalBytesGreater"); more.is_number() && !(total.is_number() && total > more))
      keep = false;
    if (Json less = member(q, "totalBytesLess"); less.is_number() && !(total.is_number() && total < less))
      keep = false;
    if (keep) out.push_back(std::move(item));
  }
  // Later fields are consulted only while the earlier ones are equal; items equal in all of them
  // keep the order they came in.
  std::stable_sort(out.begin(), out.end(), [&](const Json& a, const Json& b) {
    for (const auto& [field, descending] : order) {
      Json x = member(a, field), y = member(b, field);
      if (x == y) continue;
      // Descending swaps the operands instead of negating the result, which keeps the strict
      // ordering the sort requires.
      return descending ? y < x : x < y;
    }
    return false;
  });
  // Cut only after sorting, so the items kept are the first in the order asked for.
  if (limit > 0 && out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
  return out;
}

bool may_start_download(const std::vector<Json>& items, std::string_view id, std::size_t waiting) {
  // Downloads waiting to start count as running, so several requests in quick succession cannot
  // pass the cap together. The test is for room for one more: at the cap itself the answer is no.
  std::size_t running = waiting;
  for (const Json& item : items)
    if (member(item, "byExtensionId") == id && member(item, "state") == "in_progress") ++running;
  return running < kMaxExtensionDownloads;
}

// Both items must describe the same download; this is not checked, and the id is taken from
// `after`.
std::optional<Json> download_delta(const Json& before, const Json& after) {
  Json delta = {{"id", member(after, "id")}};
  for (const char* key : kDeltaFields) {
    Json was = member(before, key), now = member(after, key);
    if (was == now) continue;
    // A field that has just appeared has only "current", one that has gone only "previous": on
    // completion endTime has just "current", while state has both.
    Json change = Json::object();
    if (!was.is_null()) change["previous"] = was;
    if (!now.is_null()) change["current"] = now;
    delta[key] = change;
  }
  // The id is always there, so a size of 1 means that no watched field changed.
  if (delta.size() == 1) return std::nullopt;
  return delta;
}

}  // namespace vesk
