#pragma once
// What every libcurl client of the program shares: one global start-up and
// owning pointers for curl's handles.
#include <curl/curl.h>

namespace vesk {

// curl_global_init, once per process, before the first handle.
void init_curl_once();

struct CurlEasyFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct CurlListFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct CurlUrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

}  // namespace vesk
