#pragma once
// The store client's HTTP GET over libcurl: http and https only (redirects
// included), a connection time-out, an overall time-out and a stall time-out
// on every request, and a cap on the body kept in memory.
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds connect_timeout{15000};
  std::chrono::milliseconds total_timeout{20000};
  // Cut the transfer when no byte moves for this long (0: only the total).
  std::chrono::milliseconds stall_timeout{0};
  std::size_t max_body = std::size_t(8) << 20;
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

enum class HttpFailure {
  Request,   // no usable answer: name, connection, TLS, time-out, error status
  Body,      // the answer started but its body did not arrive whole
  TooLarge,  // the body is larger than max_body
};

struct HttpError {
  HttpFailure kind;
  std::string text;
  long status = 0;  // the server's status when it answered with an error; 0 when no answer came
};

// Blocking; only 2xx answers are successes. Redirects are followed.
std::expected<HttpResponse, HttpError> http_get(const HttpRequest& request);

}  // namespace vesk
