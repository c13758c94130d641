#pragma once
// The rendered internal pages and the start page's files, shared between the
// UI thread (which re-renders them) and the page server (which reads them).
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>

namespace vesk {

using SharedBytes = std::shared_ptr<const std::string>;

struct CachedFile {
  std::string name;             // plain file name in the data folder
  std::filesystem::path path;
  SharedBytes bytes;            // null for a video, or when reading failed
};

struct PageCacheData {
  std::string start_html;
  std::string panel_html;
  std::filesystem::path icons_dir;
  std::optional<CachedFile> background;
  std::string background_key;
  std::optional<CachedFile> logo;
  std::string logo_key;
};

class PageCache {
 public:
  template <class F>
  auto read(F&& f) const {
    std::shared_lock lock(mu_);
    return f(data_);
  }
  template <class F>
  auto write(F&& f) {
    std::unique_lock lock(mu_);
    return f(data_);
  }

 private:
  mutable std::shared_mutex mu_;
  PageCacheData data_;
};

using PageCachePtr = std::shared_ptr<PageCache>;

}  // namespace vesk
