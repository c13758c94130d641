/*
 * Turns embedded HTML templates into finished pages by plain text replacement. Each render
 * function picks a document and pairs its placeholders with values, and fill_template does the
 * substitution. Nothing is escaped on the way, so a value must already suit the place it lands in.
 */
#include "main/pages/templates.h"

#include "util/embedded.h"

namespace vesk {

std::string fill_template(std::string_view tmpl,
                          const std::vector<std::pair<std::string_view, std::string>>& values) {
  // One pass over the template: a value is never searched for placeholders,
  // so a favourite named "__I18N__" stays a name.
  std::string out;
  out.reserve(tmpl.size());
  std::size_t pos = 0;
  while (pos < tmpl.size()) {
    bool replaced = false;
    // The first matching pair wins, so a key that begins another key must be listed after it. An
    // empty key would match without moving pos, and the loop would not end.
    for (const auto& [key, value] : values) {
      if (!key.empty() && tmpl.substr(pos, key.size()) == key) {
        out += value;
        pos += key.size();
        replaced = true;
        break;
      }
    }
    // A placeholder that has no pair is copied like other text and stays visible in the page.
    if (!replaced) out += tmpl[pos++];
  }
  return out;
}

std::string render_shell(std::string_view mode, std::string_view theme_id,
                         const std::string& i18n_script) {
  // Each view has its own document, holding only what that view shows.
  std::string name = "shell-" + std::string(mode) + ".html";
  return fill_template(embedded(name), {{"__MODE__", std::string(mode)},
                                        {"__THEME__", std::string(theme_id)},
                                        {"__I18N__", i18n_script}});
}

std::string render_start_page(const StartPageValues& v) {
  return fill_template(embedded("start.html"), {{"{{HOME}}", v.home_json},
                                                {"{{LOOK}}", v.look_json},
                                                {"{{THEME}}", v.theme_id},
                                                {"{{ENGINE_URL}}", v.engine_url},
                                                {"{{ENGINE_NAME}}", v.engine_name},
                                                {"__I18N__", v.i18n_script}});
}

std::string render_setup_page(const std::string& i18n_script) {
  return fill_template(embedded("setup.html"), {{"__I18N__", i18n_script}});
}

}  // namespace vesk
