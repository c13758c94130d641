/*
 * Presents the window and opens the trimmed text, or the start page if nothing remains; does
 * nothing once quitting has begun.
 */
#include "main/app/second_instance.h"

#include "main/server/internal_urls.h"
#include "main/tabs/tabs.h"
#include "util/text.h"

namespace vesk {

void open_second_instance_text(AppState& s, const std::string& text) {
  if (s.lifecycle.quit_deadline) return;
  s.window->present();
  std::string url(trim_ascii(text));
  open_url(s, url.empty() ? std::string(kStartUrl) : url, false);
}

}  // namespace vesk
