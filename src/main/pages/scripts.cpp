#include "main/pages/scripts.h"

#include "main/pages/templates.h"
#include "settings/i18n/language.h"
#include "util/embedded.h"
#include "util/json.h"

namespace vesk {

std::string bridge_script() {
  OrderedJson wt;
  wt["locked"] = translate("Coffre verrouill\xC3\xA9 : l'ouvrir");
  wt["noid"] = translate("(sans identifiant)");
  wt["strong"] = translate("Utiliser un mot de passe fort");
  return fill_template(embedded("bridge.js"), {{"__WT__", json_for_script(wt)}});
}

std::string popup_script(const std::string& tab_json) {
  return "window.__veskTab=" + tab_json + ";\n" + std::string(embedded("popup.js"));
}

}  // namespace vesk
