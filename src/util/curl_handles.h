#pragma once
// What every libcurl client of the program shares: the library, opened at
// the first transfer instead of being linked, and owning pointers for its
// handles. Loading libcurl and the libraries it needs (TLS, LDAP, SSH, RTMP)
// took some 4 ms before the first page could be asked for, and none of the
// program's own transfers comes before that page.
#include <curl/curl.h>

namespace vesk {

// The calls the program makes, each named without libcurl's "curl_".
#define VESK_CURL_CALLS(X)                                                                      \
  X(global_init) X(easy_init) X(easy_setopt) X(easy_perform) X(easy_getinfo) X(easy_cleanup) \
  X(easy_strerror) X(slist_append) X(slist_free_all) X(url) X(url_set) X(url_cleanup)

struct CurlLibrary {
#define VESK_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
  VESK_CURL_CALLS(VESK_CURL_MEMBER)
#undef VESK_CURL_MEMBER
};

// Opened once, on the first call from any thread, and started
// (curl_global_init); null when libcurl is not installed, lacks one of the
// calls or cannot start.
const CurlLibrary* curl_library();

// The calls, where curl_library() has been found already (a transfer's
// callbacks, a handle's clean-up).
inline const CurlLibrary& curl() { return *curl_library(); }

struct CurlEasyFree {
  void operator()(CURL* c) const { curl().easy_cleanup(c); }
};
struct CurlListFree {
  void operator()(curl_slist* l) const { curl().slist_free_all(l); }
};
struct CurlUrlFree {
  void operator()(CURLU* u) const { curl().url_cleanup(u); }
};

}  // namespace vesk
