#include "main/app/second_instance.h"

#include "main/server/internal_urls.h"
#include "util/text.h"

namespace vesk {

void open_second_instance_text(AppState& s, const std::string& text) {
  if (s.quit_deadline) return;
  s.window->present();
  std::string url(trim_ascii(text));
  if (url.empty()) url = std::string(kStartUrl);
  // Until tabs can be opened, the address replaces the page of the first tab.
  for (auto& t : s.tabs) {
    if (t.is_panel || !t.view) continue;
    t.view->load_url(url);
    t.url = url;
    t.view->focus();
    return;
  }
}

}  // namespace vesk
