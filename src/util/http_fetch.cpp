/*
 * Runs one blocking GET through libcurl and turns its outcome into a body or a classified error.
 * http_get sets up the handle and hands both callbacks a pointer to one Transfer on its stack.
 * During easy_perform, on_data fills the body and on_progress watches for stalls; either can stop
 * curl and leaves a flag saying why. Those flags are read afterwards, because curl's own code
 * would not tell the reason.
 */
#include "util/http_fetch.h"
#include "util/curl_handles.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace vesk {

namespace {

struct Transfer {
  std::string body;
  std::size_t max_body = 0;
  bool too_large = false;
  // Stall watch: when the byte count last moved.
  std::chrono::milliseconds stall_timeout{0};
  // No real count is -1, so the first progress call always registers as movement and restarts the
  // clock.
  curl_off_t last_count = -1;
  std::chrono::steady_clock::time_point last_move;
  bool stalled = false;
};

int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t sent) {
  auto* t = static_cast<Transfer*>(user);
  auto now = std::chrono::steady_clock::now();
  if (received + sent != t->last_count) {
    t->last_count = received + sent;
    t->last_move = now;
    return 0;
  }
  // With a 5000 ms limit, a call 4999 ms after the last movement lets the transfer go on; one at
  // 5000 ms stops it.
  if (now - t->last_move < t->stall_timeout) return 0;
  t->stalled = true;
  return 1;  // makes curl stop
}

std::size_t on_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t n = size * count;
  // The body never exceeds max_body, so this subtraction cannot wrap. With a cap of 10 and 8 bytes
  // held, a chunk of 3 is refused whole and the body stays at 8.
  if (n > t->max_body - t->body.size()) {
    t->too_large = true;
    return 0;  // makes curl stop with a write error
  }
  t->body.append(data, n);
  return n;
}


}  // namespace

std::expected<HttpResponse, HttpError> http_get(const HttpRequest& request) {
  const CurlLibrary* lib = curl_library();
  // A null handle covers both a missing library and a failed easy_init; unique_ptr skips its
  // deleter for null, so curl() is not dereferenced then.
  std::unique_ptr<CURL, CurlEasyFree> handle(lib ? lib->easy_init() : nullptr);
  if (!handle) return std::unexpected(HttpError{HttpFailure::Request, "client HTTP indisponible"});

  Transfer transfer;
  transfer.max_body = request.max_body;
  char error_buffer[CURL_ERROR_SIZE] = {};
  std::unique_ptr<curl_slist, CurlListFree> headers;
  for (const auto& [name, value] : request.headers) {
    // A line break in a value would add a header of the sender's choosing.
    if ((name + value).find_first_of("\r\n") != std::string::npos)
      return std::unexpected(HttpError{HttpFailure::Request, "en-tête refusé"});
    std::string line = name + ": " + value;
    // On failure the old list is untouched and still owned by headers, which frees it on return.
    curl_slist* grown = lib->slist_append(headers.get(), line.c_str());
    if (!grown) return std::unexpected(HttpError{HttpFailure::Request, "mémoire insuffisante"});
    (void)headers.release();
    // The grown list contains the old nodes, hence the release first: a plain reset would free
    // them.
    headers.reset(grown);
  }

  CURL* c = handle.get();
  lib->easy_setopt(c, CURLOPT_URL, request.url.c_str());
  lib->easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  lib->easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  // Keeps curl from using signals for time-outs, which is unsuitable in a program with several
  // threads.
  lib->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  lib->easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  lib->easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(request.total_timeout.count()));
  if (request.stall_timeout.count() > 0) {
    transfer.stall_timeout = request.stall_timeout;
    transfer.last_move = std::chrono::steady_clock::now();
    lib->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &on_progress);
    lib->easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  }
  // Stops early when the server announces too large a size; on_data enforces the cap when none is
  // announced.
  lib->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  lib->easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  lib->easy_setopt(c, CURLOPT_WRITEFUNCTION, &on_data);
  lib->easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  lib->easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);

  CURLcode code = lib->easy_perform(c);
  long status = 0;
  lib->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);

  // Tested before the general failure: a refusal by on_data arrives as a write error and would
  // otherwise be reported as Body.
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return std::unexpected(HttpError{HttpFailure::TooLarge, "réponse trop grosse"});
  if (code != CURLE_OK) {
    std::string text = transfer.stalled ? "plus rien reçu depuis " +
                                               std::to_string(request.stall_timeout.count() / 1000) + " s"
                       : error_buffer[0] ? std::string(error_buffer)
                                         : std::string(lib->easy_strerror(code));
    // Once a success status has arrived the answer has started: what fails
    // after it is the body.
    bool body_cut = status >= 200 && status < 300;
    // A connection lost after a 200 gives Body; one that never got a status leaves 0 and gives
    // Request.
    return std::unexpected(HttpError{body_cut ? HttpFailure::Body : HttpFailure::Request, text});
  }
  if (status < 200 || status >= 300)
    return std::unexpected(HttpError{HttpFailure::Request, "le serveur a répondu " + std::to_string(status), status});
  return HttpResponse{status, std::move(transfer.body)};
}

}  // namespace vesk
