#include "main/app/second_instance.h"

#include "main/app/quit.h"
#include "main/server/internal_urls.h"
#include "main/startup/instance_message.h"
#include "main/tabs/tabs.h"
#include "util/text.h"

namespace vesk {

void open_second_instance_text(AppState& s, const std::string& text) {
  if (s.lifecycle.quit_deadline) return;
  InstanceRequest r = read_instance_message(text);
  // The uninstaller asks before it removes the program: the browser ends
  // as when its window is closed, its last work done.
  if (r.kind == InstanceRequest::Kind::Quit) {
    request_quit(s, false);
    return;
  }
  s.window->present();
  std::string url(trim_ascii(r.url));
  open_url(s, url.empty() ? std::string(kStartUrl) : url, r.private_window);
}

}  // namespace vesk
