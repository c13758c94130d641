#pragma once
// The downloads' diagnostic log: the last lines of what the download list
// did, for a bug report the person copies. It holds no secret: addresses
// are written without their user name, password, query or fragment.
#include <chrono>
#include <deque>
#include <string>
#include <string_view>

namespace vesk {

// An address as the log keeps it: scheme, host, port and path only.
std::string log_address(std::string_view url);

class DownloadLog {
 public:
  static constexpr std::size_t kMaxLines = 80;

  // `since_start` is the time since the program started: the line is
  // prefixed "[mm:ss] ".
  void add(std::chrono::milliseconds since_start, std::string_view line);
  // The report: a title line, then every line, oldest first.
  std::string text() const;
  const std::deque<std::string>& lines() const { return lines_; }

 private:
  std::deque<std::string> lines_;
};

}  // namespace vesk
