#include "main/errors/errors_feature.h"

#include <array>

#include "main/errors/error_page.h"
#include "main/server/internal_urls.h"
#include "main/state/snapshots.h"
#include "main/views/page_canvas.h"
#include "settings/i18n/language.h"
#include "settings/palette.h"
#include "util/overloaded.h"
#include "vault/secret.h"

namespace vesk {

namespace {

// Unguessable by pages: a web page in the same tab later, or in another
// tab, cannot make up the certificate page's answer.
std::string new_token() {
  std::array<std::uint8_t, 16> bytes{};
  random_bytes(bytes);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

void forget_closed_tabs(AppState& s) {
  std::erase_if(s.errors.shown, [&](const auto& e) { return !find_tab(s, e.first); });
}

void load_failed(AppState& s, LoadFailed& e) {
  Tab* t = find_tab(s, e.tab);
  if (!t || !t->view || t->is_panel) return;
  std::string token = e.failure.error == LoadError::Certificate ? new_token() : "";
  s.errors.shown[e.tab] = {e.failure.url, token};
  t->view->show_error_page(error_page_html(e.failure, palette_of(s.settings), active_language(), token),
                           e.failure.url);
}

void committed(AppState& s, PageCommitted& e) {
  Tab* t = find_tab(s, e.tab);
  if (!t || !t->view) return;
  // Our error page commits at the address that failed, and is one of the
  // program's own pages; any other document ends it (and its offer).
  auto it = s.errors.shown.find(e.tab);
  bool ours = it != s.errors.shown.end() && it->second.url == e.url;
  if (!ours && it != s.errors.shown.end()) s.errors.shown.erase(it);
  Palette p = palette_of(s.settings);
  t->view->set_background(t->is_panel || ours ? p.page_bg : page_canvas(e.url, p));
}

void on_event(AppState& s, UserEvent& event) {
  std::visit(overloaded{
                 [&](LoadFailed& e) {
                   forget_closed_tabs(s);
                   load_failed(s, e);
                 },
                 [&](PageCommitted& e) {
                   forget_closed_tabs(s);
                   committed(s, e);
                 },
                 // A document arrived from the network: the tab no longer
                 // shows our error page.
                 [&](NavigationStarting& e) { s.errors.shown.erase(e.tab); },
                 [](auto&) {},
             },
             event);
}

}  // namespace

void handle_error_page_message(AppState& s, Tab& tab, const IpcMessage& m) {
  auto it = s.errors.shown.find(tab.id);
  if (it == s.errors.shown.end() || it->second.token.empty() || !tab.view) return;
  if (text_arg(m.body, "k") != it->second.token) return;
  std::string url = it->second.url;
  if (m.name == "cert.continue") {
    s.errors.shown.erase(it);
    tab.view->allow_certificate(url);
  } else if (m.name == "cert.back") {
    // Nothing to go back to in this tab: the start page.
    s.errors.shown.erase(it);
    tab.view->load_url(std::string(kStartUrl));
  }
}

const Feature& errors_feature() {
  static constexpr Feature f{.on_event = on_event};
  return f;
}

}  // namespace vesk
