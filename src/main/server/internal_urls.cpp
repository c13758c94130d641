/*
 * Decides which addresses belong to the program and which typed texts name a settings page. Both
 * checks work on the text alone and keep no state. An address is compared exactly as given, while
 * typed text is first trimmed and lowercased, so the two differ in what they forgive.
 */
#include "main/server/internal_urls.h"

#include <array>
#include <utility>

#include "util/text.h"

namespace vesk {

bool is_internal_url(std::string_view url) {
  if (url.empty() || url == "about:blank") return true;
  // The host must end where the program's own does: a site such as
  // vesk.localhost.example.com is a web page like any other.
  for (std::string_view origin : {std::string_view("http://vesk.localhost"), std::string_view("https://vesk.localhost")}) {
    if (!url.starts_with(origin)) continue;
    std::string_view rest = url.substr(origin.size());
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return true;
  }
  return false;
}

namespace {
// Unicode white space, so that text pasted with a no-break space still reads.
std::string_view trim_unicode_ws(std::string_view s) {
  auto ws_len_at_start = [](std::string_view t) -> std::size_t {
    static constexpr std::array<std::string_view, 19> seqs = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
        "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
        "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
        "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};
    if (!t.empty() && (t[0] == ' ' || (t[0] >= '\t' && t[0] <= '\r'))) return 1;
    for (auto q : seqs)
      if (t.starts_with(q)) return q.size();
    return 0;
  };
  // Tries the last one, two and three bytes, and accepts a tail that is exactly one white space
  // character. For a no-break space, the byte A0 alone fails and C2 A0 matches with n = 2.
  auto ws_len_at_end = [&](std::string_view t) -> std::size_t {
    for (std::size_t n = 1; n <= 3 && n <= t.size(); ++n)
      if (ws_len_at_start(t.substr(t.size() - n)) == n) return n;
    return 0;
  };
  while (std::size_t n = ws_len_at_start(s)) s.remove_prefix(n);
  while (std::size_t n = ws_len_at_end(s)) s.remove_suffix(n);
  return s;
}
}  // namespace

std::optional<std::string> panel_page_for(std::string_view text) {
  std::string t = unicode_lower(trim_unicode_ws(text));
  // The shortest accepted prefix, "vesk:", is 5 bytes long.
  if (t.size() < 5) return std::nullopt;
  std::string_view rest = t;
  constexpr std::string_view kSettingsScheme = "vesk://", kShortSettingsScheme = "vesk:";
  if (rest.starts_with(kSettingsScheme)) rest.remove_prefix(kSettingsScheme.size());
  else if (rest.starts_with(kShortSettingsScheme)) rest.remove_prefix(kShortSettingsScheme.size());
  else if (rest.starts_with(kPanelUrl)) rest.remove_prefix(kPanelUrl.size());
  else return std::nullopt;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

  static const std::pair<std::string_view, std::string_view> words[] = {
      {"dl", "dl"}, {"downloads", "dl"}, {"telechargements", "dl"},
      {"t\xC3\xA9l\xC3\xA9" "chargements", "dl"},
      {"ext", "ext"}, {"extensions", "ext"},
      {"favs", "favs"}, {"favoris", "favs"},
      {"coffre", "coffre"}, {"mdp", "coffre"}, {"passwords", "coffre"},
      {"theme", "look"}, {"th\xC3\xA8me", "look"}, {"apparence", "look"},
      {"gaming", "gaming"}, {"games", "gaming"}, {"jeux", "gaming"},
      {"backup", "backup"}, {"sauvegarde", "backup"}, {"sauvegardes", "backup"},
  };
  for (const auto& [word, page] : words)
    if (rest == word) return std::string(page);
  return std::string("menu");
}

}  // namespace vesk
