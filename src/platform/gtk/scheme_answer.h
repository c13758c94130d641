#pragma once
// Answering a request of one of the engine's private schemes with a whole
// body: status, headers (the type taken from its Content-Type) and bytes.
#include <webkit/webkit.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk::gtk {

void finish_scheme_request(WebKitURISchemeRequest* request, int status,
                           const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body);

}  // namespace vesk::gtk
