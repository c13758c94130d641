#pragma once
// The program's page templates and how their placeholders are filled.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vesk {

// Replaces every placeholder of the template by its value.
std::string fill_template(std::string_view tmpl,
                          const std::vector<std::pair<std::string_view, std::string>>& values);

// The interface document of a view ("bar", "side" or "panel").
std::string render_shell(std::string_view mode, std::string_view theme_id,
                         const std::string& i18n_script);

struct StartPageValues {
  std::string home_json;  // already safe inside <script>
  std::string look_json;  // already safe inside <script>
  std::string theme_id;
  std::string engine_url;
  std::string engine_name;
  std::string i18n_script;
};
std::string render_start_page(const StartPageValues& v);

std::string render_setup_page(const std::string& i18n_script);

}  // namespace vesk
