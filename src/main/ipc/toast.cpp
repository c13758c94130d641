/*
 * Shows a short message by calling the bar page's veskToast, if defined.
 */
#include "main/ipc/toast.h"

#include "util/json.h"

namespace vesk {

void toast(AppState& s, const std::string& text) {
  if (!s.bar.view) return;
  s.bar.view->eval("window.veskToast && veskToast(" + json_for_script(Json(text)) + ")");
}

}  // namespace vesk
