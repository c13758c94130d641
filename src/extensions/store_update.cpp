/*
 * Asks the update service about installed extensions, one at a time, and stages newer packages.
 * start_update_check runs the list on a worker; for each entry check_for_update requests the
 * answer, extracts the offered version, compares it with the installed one and downloads the
 * package only if it is greater. Each outcome is posted as its own event before the next check
 * starts.
 */
#include "extensions/store_update.h"

#include <charconv>
#include <thread>

#include "extensions/extension_id.h"
#include "util/http_fetch.h"
#include "extensions/package_fetch.h"

namespace vesk {

namespace {

// 1 MiB, the body limit for the service's answer; packages are fetched separately.
constexpr std::size_t kMaxUpdateAnswerBytes = std::size_t(1) << 20;

// "1.10.x" gives 1, 10, 0. Empty text gives the single piece 0, so the result is never empty.
std::vector<std::uint64_t> version_pieces(std::string_view v) {
  std::vector<std::uint64_t> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = v.find('.', start);
    std::string_view piece = v.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    std::uint64_t n = 0;
    bool digits = !piece.empty() && piece.find_first_not_of("0123456789") == std::string_view::npos;
    // A piece of digits too large for 64 bits also counts as 0.
    if (!digits || std::from_chars(piece.data(), piece.data() + piece.size(), n).ec != std::errc()) n = 0;
    out.push_back(n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

// Pieces compare as numbers, so "1.10" is greater than "1.9", which a text comparison would
// reverse. "1.2.0" is greater than "1.2" because it is longer.
std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  auto pa = version_pieces(a);
  auto pb = version_pieces(b);
  return std::lexicographical_compare_three_way(pa.begin(), pa.end(), pb.begin(), pb.end());
}

std::optional<std::string> parse_update_answer(std::string_view answer) {
  std::size_t tag_start = answer.find("<updatecheck");
  if (tag_start == std::string_view::npos) return std::nullopt;
  std::size_t tag_end = answer.find('>', tag_start);
  // Searching only inside this tag keeps a version attribute of a later element from being taken
  // for the offer.
  std::string_view tag = answer.substr(tag_start, tag_end == std::string_view::npos ? std::string_view::npos
                                                                                    : tag_end - tag_start);
  constexpr std::string_view kAttribute = "version=\"";
  std::size_t at = tag.find(kAttribute);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = tag.substr(at + kAttribute.size());
  return std::string(rest.substr(0, rest.find('"')));
}

// The x parameter holds a small query of its own, so its '=' and '&' are written %3D and %26.
// Decoded, it reads id=<id>&v=<version>&uc; with plain separators, v and uc would become
// parameters of the outer address.
std::string update_check_url(std::string_view id, std::string_view installed_version,
                             const StoreEndpoints& endpoints) {
  return endpoints.update_origin + "/service/update2/crx?prodversion=" + std::string(kStoreProductVersion) +
         "&acceptformat=crx3&x=id%3D" + std::string(id) + "%26v%3D" + encode_component(installed_version) +
         "%26uc";
}

UpdateOutcome check_for_update(std::string_view id, std::string_view installed_version,
                               const fs::path& extensions_dir, const StoreEndpoints& endpoints) {
  UpdateOutcome out{std::string(id), UpdateOutcome::Kind::NoUpdate, ""};
  // Checked first because the id goes unencoded into the address and becomes part of the staged
  // folder's name.
  if (!is_extension_id(id)) return {out.id, UpdateOutcome::Kind::Failed, "ID invalide"};
  HttpRequest request;
  request.url = update_check_url(id, installed_version, endpoints);
  request.headers = {{"User-Agent", std::string(kStoreUserAgent)}};
  request.connect_timeout = endpoints.connect_timeout;
  request.total_timeout = endpoints.page_timeout;
  request.max_body = kMaxUpdateAnswerBytes;
  auto response = http_get(request);
  if (!response) return {out.id, UpdateOutcome::Kind::Failed, response.error().text};
  auto offered = parse_update_answer(response->body);
  // No offer, the same version or an older one all end as NoUpdate, without a download.
  if (!offered || compare_versions(*offered, installed_version) != std::strong_ordering::greater) return out;
  auto staged = fetch_package(id, extensions_dir, std::string(id) + ".upd", endpoints);
  if (!staged) return {out.id, UpdateOutcome::Kind::Failed, staged.error()};
  return {out.id, UpdateOutcome::Kind::Staged, *offered};
}

void start_update_check(Workers& workers, ProxyPtr proxy, std::vector<std::pair<std::string, std::string>> installed,
                        fs::path extensions_dir, StoreEndpoints endpoints) {
  workers.run([proxy = std::move(proxy), installed = std::move(installed), dir = std::move(extensions_dir),
               endpoints = std::move(endpoints)] {
    // A failed check does not stop the loop. With three extensions, only i = 2 satisfies i + 1 ==
    // 3 and is marked last; an empty list posts nothing at all.
    for (std::size_t i = 0; i < installed.size(); ++i) {
      const auto& [id, version] = installed[i];
      UpdateOutcome outcome = check_for_update(id, version, dir, endpoints);
      (void)proxy->post(update_result_event(outcome, i + 1 == installed.size()));
    }
  });
}

}  // namespace vesk
