/*
 * Decides what follows when a web process ends. An event that names a tab gets a replacement page
 * in that tab's own view; one without a tab concerns the bar. The bar is made again if the shell
 * had become ready, otherwise the failure is reported and the loop ends with code 1.
 */
#include "main/views/crashed_page.h"

#include "main/app/layout.h"
#include "main/server/internal_urls.h"
#include "main/startup/failure_report.h"
#include "main/views/views.h"
#include "settings/i18n/language.h"
#include "settings/i18n/linux_texts.h"
#include "util/json.h"
#include "util/text.h"

namespace vesk {

std::string crashed_page_html(const std::string& url, bool dark) {
  std::string target = url.empty() ? std::string(kStartUrl) : url;
  std::string bg = dark ? "#101114" : "#f4f4f2", fg = dark ? "#e7e7e7" : "#1a1a1a";
  // The texts stand in markup and go through html_text; the target stands inside a script and goes
  // through json_for_script instead. location.replace puts the new load in place of this page's
  // history entry.
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" +
         html_text(translate(linux_texts::kCrashedTitle)) + "</title><style>body{margin:0;height:100vh;display:flex;"
         "flex-direction:column;align-items:center;justify-content:center;font:15px system-ui,sans-serif;"
         "background:" + bg + ";color:" + fg + "}h1{font-size:20px;margin:0 0 8px}p{margin:0 0 18px;opacity:.75}"
         "button{font:inherit;padding:8px 20px;border-radius:8px;border:0;background:#3b82f6;color:#fff;"
         "cursor:pointer}</style></head><body><h1>" +
         html_text(translate(linux_texts::kCrashedTitle)) + "</h1><p>" +
         html_text(translate(linux_texts::kCrashedText)) +
         "</p><button id=\"reload\" autofocus>" + html_text(translate(linux_texts::kReload)) +
         "</button><script>document.getElementById('reload').onclick=function(){location.replace(" +
         json_for_script(Json(target)) + ")}</script></body></html>";
}

void web_process_gone(AppState& s, const WebProcessGone& e) {
  if (e.tab) {
    Tab* t = find_tab(s, *e.tab);
    // The event comes through the queue, so the tab may have closed or lost its view since.
    if (!t || !t->view) return;
    t->loading = false;
    std::string url = t->url;
    t->view->load_html(crashed_page_html(url, s.look.is_dark), url.empty() ? std::string(kInternalOrigin) : url);
    return;
  }
  if (!s.lifecycle.shell_ready) {
    // The engine never ran a page of ours: it did not start.
    report_startup_failure(s.platform->system(), s.data_dir.root, std::string(linux_texts::kEngineDidNotStart));
    s.proxy->close();
    s.platform->loop().exit(1);
    return;
  }
  // If the new view cannot be made, the old one stays in s.bar.
  if (auto bar = create_shell_view(s, "bar")) s.bar = std::move(*bar);
  layout(s);
}

}  // namespace vesk
