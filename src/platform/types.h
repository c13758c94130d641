#pragma once
// Plain values shared by the platform interfaces and the core.
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Millis = std::chrono::milliseconds;

// A rectangle in logical pixels.
struct Rect {
  double x = 0, y = 0, w = 1, h = 1;
  bool operator==(const Rect&) const = default;
};

struct Size {
  double w = 0, h = 0;
  bool operator==(const Size&) const = default;
};

// An opaque colour, 8 bits a channel.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// What the bar shows of a page besides its address.
struct PageState {
  bool can_go_back = false;
  bool can_go_forward = false;
  // An https page whose certificate the engine accepted; false for http and
  // for a page shown only because the person let a bad certificate through.
  bool secure = false;
};

// A request to the program's own origin and its answer.
struct SchemeRequest {
  std::string url;    // always under http://vesk.localhost/
  std::string path;   // without query or fragment; "/" when absent
  std::vector<std::pair<std::string, std::string>> headers;
};

struct SchemeResponse {
  int status = 404;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;
};

// Why the top document of a view could not be loaded.
enum class LoadError { NoConnection, UnknownHost, Refused, TimedOut, TooManyRedirects, Certificate, Other };

// What was wrong with a site's certificate (LoadError::Certificate).
enum class CertProblem { None, Expired, NotYetValid, UnknownIssuer, WrongHost, Other };

struct LoadFailure {
  std::string url;  // in the core's form
  LoadError error = LoadError::Other;
  CertProblem cert = CertProblem::None;
};

}  // namespace vesk
