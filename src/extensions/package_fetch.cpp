/*
 * Downloads packages from the store and unpacks them, either one at a time for a caller that waits
 * or as a list on a worker. Both routes go through fetch, which checks the id, downloads the bytes
 * and passes them to unpack_package. fetch_package keeps just the folder or error, while
 * start_install also reports whether the store answered. Download failures are put into words by
 * download_error_text, in French.
 */
#include "extensions/package_fetch.h"


#include "extensions/extension_id.h"
#include "util/http_fetch.h"
#include "extensions/package_unpack.h"

namespace vesk {

std::string package_url(std::string_view id, const StoreEndpoints& endpoints) {
  // Only CRX3 is asked for: it is the only format whose signature we accept
  // from the store.
  return endpoints.update_origin + "/service/update2/crx?response=redirect&prodversion=" +
         std::string(kStoreProductVersion) + "&acceptformat=crx3&x=id%3D" + std::string(id) + "%26uc";
}

std::expected<std::string, HttpError> download_package(std::string_view id, const StoreEndpoints& endpoints) {
  HttpRequest request;
  request.url = package_url(id, endpoints);
  request.headers = {{"User-Agent", std::string(kStoreUserAgent)}};
  request.connect_timeout = endpoints.connect_timeout;
  request.total_timeout = endpoints.package_timeout;
  request.stall_timeout = endpoints.stall_timeout;
  request.max_body = endpoints.max_package_bytes;
  auto response = http_get(request);
  if (!response) return std::unexpected(response.error());
  return std::move(response->body);
}

std::string download_error_text(const HttpError& e, const StoreEndpoints& endpoints) {
  switch (e.kind) {
    case HttpFailure::Request:
      return "téléchargement impossible (" + e.text + ")";
    case HttpFailure::Body:
      return "téléchargement coupé (" + e.text + ")";
    case HttpFailure::TooLarge:
      // Shifting by 20 bits turns bytes into MiB: 83886080 >> 20 is 80.
      return "téléchargement coupé (paquet de plus de " + std::to_string(endpoints.max_package_bytes >> 20) +
             " Mio)";
  }
  // Reached by failure kinds without a case above; their text is passed on as it is.
  return e.text;
}

namespace {

struct Fetched {
  Result<fs::path> folder;
  bool unreachable = false;  // no answer came from the store
};

Fetched fetch(std::string_view id, const fs::path& extensions_dir, std::string_view target_name,
              const StoreEndpoints& endpoints) {
  // Checked first because the id goes unescaped into the address and, for an install, also names
  // the target folder.
  if (!is_extension_id(id)) return {fail("ID invalide")};
  auto bytes = download_package(id, endpoints);
  if (!bytes) {
    const HttpError& e = bytes.error();
    // A request failure with a status of 0 means no HTTP answer came; one that carries a status
    // leaves the flag false.
    return {fail(download_error_text(e, endpoints)), e.kind == HttpFailure::Request && e.status == 0};
  }
  return {unpack_package(*bytes, extensions_dir, id, target_name, PackageSource::Store)};
}

}  // namespace

Result<fs::path> fetch_package(std::string_view id, const fs::path& extensions_dir,
                               std::string_view target_name, const StoreEndpoints& endpoints) {
  return fetch(id, extensions_dir, target_name, endpoints).folder;
}

void start_install(Workers& workers, ProxyPtr proxy, std::vector<std::string> ids, fs::path extensions_dir,
                   StoreEndpoints endpoints) {
  // The job takes ownership of its arguments, because start_install may return before the worker
  // is done with them.
  workers.run([proxy = std::move(proxy), ids = std::move(ids), dir = std::move(extensions_dir),
               endpoints = std::move(endpoints)] {
    // Ids are handled one after another, and each result is posted before the next download
    // begins. An empty list posts nothing, so no event marked as last arrives either.
    for (std::size_t i = 0; i < ids.size(); ++i) {
      // The id doubles as the target name, which makes this an install and not a staged ".upd"
      // update.
      Fetched f = fetch(ids[i], dir, ids[i], endpoints);
      Result<std::string> result = f.folder ? Result<std::string>(f.folder->string())
                                            : Result<std::string>(fail(f.folder.error()));
      (void)proxy->post(ExtInstalled{std::move(result), i + 1 == ids.size(), f.unreachable});
    }
  });
}

}  // namespace vesk
