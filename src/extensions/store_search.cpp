/*
 * Fetches the store's search page and reads hits out of its raw text, without an HTML parser.
 * start_store_search hands the job to a worker, which runs search_store (build the address,
 * download, parse) and posts the outcome as one event. Parsing first collects ids from the detail
 * links, with names made from the slugs, then looks each id up again in the data embedded in the
 * page to find an icon and a better name.
 */
#include "extensions/store_search.h"

#include <set>
#include <thread>

#include "extensions/extension_id.h"
#include "util/http_fetch.h"
#include "extensions/store_events.h"
#include "util/json.h"
#include "util/white_space.h"

namespace vesk {

namespace {

// 16 MiB, handed to the download as its body limit.
constexpr std::size_t kMaxSearchPageBytes = std::size_t(16) << 20;

// '%' is accepted because a slug may hold percent-encoded bytes; any other character ends the
// slug.
bool is_slug_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' ||
         c == '-' || c == '_';
}

// The search resumes after the inserted text, so a replacement is never scanned again.
void replace_all(std::string& s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}

// The store's own name and icon for a hit, when the page carries them as
// ["<id>","<image server>/…","<name>",…].
void read_name_and_icon(std::string_view page, std::string_view image_origin, StoreHit& hit) {
  // Quote, id, quote, comma, quote, then the image origin: the id must be followed directly by an
  // icon on that server, so other mentions of the id do not match.
  std::string marker = "\"" + hit.id + "\",\"" + std::string(image_origin) + "/";
  std::size_t found = page.find(marker);
  if (found == std::string_view::npos) return;
  // Skips the opening quote, the id and the three characters "," after it, which is id length + 4:
  // a 32-character id puts the icon 36 characters after the match, at the start of the origin.
  std::size_t icon_start = found + hit.id.size() + 4;
  std::size_t icon_end = page.find('"', icon_start + image_origin.size() + 1);
  std::string icon(page.substr(icon_start, icon_end == std::string_view::npos ? std::string_view::npos
                                                                              : icon_end - icon_start));
  // The icon is cut from the raw page and never goes through the JSON reader, so these two escapes
  // are undone by hand.
  replace_all(icon, "\\u003d", "=");
  replace_all(icon, "\\u0026", "&");
  hit.icon = std::move(icon);
  // The name is read only when it follows the icon directly as another string; otherwise the hit
  // keeps its icon and its slug name.
  if (icon_end == std::string_view::npos || page.substr(icon_end, 3) != "\",\"") return;

  std::size_t text_start = icon_end + 3;
  std::size_t text_end = text_start;
  for (;; ++text_end) {
    if (text_end >= page.size()) return;
    if (page[text_end] == '"' && page[text_end - 1] != '\\') break;
  }
  // Putting the quotes back makes the piece a complete JSON string, so the reader decodes its
  // escapes.
  std::string quoted = "\"" + std::string(page.substr(text_start, text_end - text_start)) + "\"";
  auto decoded = parse_json(quoted);
  if (!decoded || !decoded->is_string()) return;
  const auto& name = decoded->get_ref<const std::string&>();
  // A blank name or one over the byte limit is dropped in favour of the slug name already in the
  // hit.
  if (trim_white_space(name).empty() || name.size() > kMaxStoreNameBytes) return;
  hit.name = name;
}

}  // namespace

// Empty pieces are skipped, so "dark--reader" still gives "Dark Reader" with one space. Only ASCII
// a-z is raised; a piece starting with a digit, '%' or '_' is kept as it is.
std::string name_from_slug(std::string_view slug) {
  std::string out;
  std::size_t start = 0;
  while (start <= slug.size()) {
    std::size_t dash = slug.find('-', start);
    std::size_t end = dash == std::string_view::npos ? slug.size() : dash;
    std::string piece(slug.substr(start, end - start));
    if (!piece.empty()) {
      if (piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
      if (!out.empty()) out += ' ';
      out += piece;
    }
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return out;
}

// Stops at kMaxStoreHits distinct ids. When an id is linked several times, its first valid link
// decides both its place and its slug name.
std::vector<StoreHit> parse_store_page(std::string_view page, std::string_view image_origin) {
  constexpr std::string_view kLink = "detail/";
  std::vector<StoreHit> hits;
  std::set<std::string, std::less<>> seen;
  for (std::size_t found = page.find(kLink); found != std::string_view::npos && hits.size() < kMaxStoreHits;
       found = page.find(kLink, found + kLink.size())) {
    std::size_t slug_start = found + kLink.size();
    std::size_t slug_end = slug_start;
    while (slug_end < page.size() && is_slug_char(page[slug_end])) ++slug_end;
    if (slug_end >= page.size() || page[slug_end] != '/') continue;
    // The test above guarantees slug_end is inside the page, so this substr cannot throw; near the
    // end of the page it just returns fewer characters.
    std::string_view id = page.substr(slug_end + 1, kExtensionIdLength);
    if (!is_extension_id(id) || seen.contains(id)) continue;
    seen.emplace(id);
    hits.push_back({std::string(id), name_from_slug(page.substr(slug_start, slug_end - slug_start)), ""});
  }
  // Runs after the links are collected, so the page is searched again only for the hits that are
  // kept.
  for (StoreHit& hit : hits) read_name_and_icon(page, image_origin, hit);
  return hits;
}

std::string store_search_url(std::string_view query, std::string_view language_tag,
                             const StoreEndpoints& endpoints) {
  return endpoints.search_origin + "/search/" + encode_component(query) + "?hl=" +
         encode_component(language_tag);
}

// The same language tag goes into the address and the Accept-Language header. A page without hits
// is reported as an error, so a successful result is never empty.
Result<std::vector<StoreHit>> search_store(std::string_view query, std::string_view interface_language,
                                           const StoreEndpoints& endpoints) {
  const std::string tag = store_language_tag(interface_language);
  HttpRequest request;
  request.url = store_search_url(query, tag, endpoints);
  request.headers = {{"User-Agent", std::string(kStoreUserAgent)}, {"Accept-Language", tag}};
  request.connect_timeout = endpoints.connect_timeout;
  request.total_timeout = endpoints.page_timeout;
  request.max_body = kMaxSearchPageBytes;
  auto response = http_get(request);
  if (!response) return fail(response.error().text);
  auto hits = parse_store_page(response->body, endpoints.image_origin);
  if (hits.empty()) return fail("aucun résultat");
  return hits;
}

void start_store_search(Workers& workers, ProxyPtr proxy, std::string query, std::string interface_language,
                        StoreEndpoints endpoints) {
  // The job owns everything it uses, since it may outlive the caller's arguments. It is mutable so
  // that the query can be moved into the event, which must come after the search that reads it.
  workers.run([proxy = std::move(proxy), query = std::move(query),
               language = std::move(interface_language), endpoints = std::move(endpoints)]() mutable {
    auto result = search_store(query, language, endpoints);
    (void)proxy->post(store_results_event(std::move(query), result));
  });
}

}  // namespace vesk
