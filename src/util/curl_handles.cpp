/*
 * Loads libcurl at run time into one shared table of calls, kept only if every call was found.
 */
#include "util/curl_handles.h"

#include <optional>

#include "util/late_library.h"

namespace vesk {

namespace {

std::optional<CurlLibrary> open_curl() {
  LateLibrary lib("libcurl.so.4");
  CurlLibrary calls;
#define VESK_CURL_FIND(name) lib.find("curl_" #name, calls.name);
  VESK_CURL_CALLS(VESK_CURL_FIND)
#undef VESK_CURL_FIND
  if (!lib.complete() || calls.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
  return calls;
}

}  // namespace

const CurlLibrary* curl_library() {
  // The initialiser runs once across threads; a failed load is remembered, not retried.
  static const std::optional<CurlLibrary> library = open_curl();
  return library ? &*library : nullptr;
}

}  // namespace vesk
