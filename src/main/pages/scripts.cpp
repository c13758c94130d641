/*
 * Builds the scripts as text from embedded files: some go out as they are, others have JSON put in
 * place of a marker or in front. Translated texts and login details are escaped on the way in, so
 * a quote or a tag in them stays data. The popup's tab JSON is joined as given, so its caller must
 * pass valid JSON.
 */
#include "main/pages/scripts.h"

#include "main/pages/templates.h"
#include "settings/i18n/language.h"
#include "util/embedded.h"
#include "util/json.h"

namespace vesk {

std::string bridge_script() { return std::string(embedded("bridge.js")); }

std::string login_script() {
  OrderedJson wt;
  wt["locked"] = translate("Coffre verrouill\xC3\xA9 : l'ouvrir");
  wt["noid"] = translate("(sans identifiant)");
  wt["strong"] = translate("Utiliser un mot de passe fort");
  return fill_template(embedded("login.js"), {{"__WT__", json_for_script(wt)}});
}

namespace {
// A JSON string literal, with "<" escaped so no "</script>" can form.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<') {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}
}  // namespace

std::string fill_script(std::string_view user, std::string_view pass) {
  std::string_view tmpl = embedded("fill.js");
  std::string out;
  // Reserved once, so no partial copy of the password is left behind by a
  // reallocation.
  out.reserve(tmpl.size() + 6 * (user.size() + pass.size()) + 8);
  // Needs both markers in the template, __USER__ first. Each is 8 characters long, which is the 8
  // skipped after it.
  std::size_t u = tmpl.find("__USER__"), p = tmpl.find("__PASS__");
  out.append(tmpl.substr(0, u));
  append_json_string(out, user);
  out.append(tmpl.substr(u + 8, p - u - 8));
  append_json_string(out, pass);
  out.append(tmpl.substr(p + 8));
  return out;
}

std::string popup_script(const std::string& tab_json) {
  return "window.__veskTab=" + tab_json + ";\n" + std::string(embedded("popup.js"));
}

}  // namespace vesk
