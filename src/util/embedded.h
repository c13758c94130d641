#pragma once
// The pages and scripts compiled into the program (generated from pages/).
#include <optional>
#include <string_view>
#include <vector>

namespace vesk {

struct EmbeddedFile {
  std::string_view name;  // path under pages/, e.g. "start.html" or "shell-bar.html"
  std::string_view bytes;
};

const std::vector<EmbeddedFile>& embedded_files();

// The embedded file of that name; empty when there is none.
std::string_view embedded(std::string_view name);

}  // namespace vesk
