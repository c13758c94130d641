#include "util/curl_handles.h"

#include <mutex>

namespace vesk {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace vesk
