#include "main/pages/internal_pages.h"

#include "main/errors/error_page.h"
#include "main/favs/favs_feature.h"
#include "main/pages/templates.h"
#include "main/server/internal_urls.h"
#include "main/server/serve.h"
#include "settings/palette.h"
#include "util/address.h"
#include "util/files.h"
#include "util/media_types.h"
#include "util/file_names.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxImageBytes = std::size_t(64) << 20;

// Loads a background or logo file into the cache entry when its key changed.
void refresh_file(const fs::path& root, const std::string& name, std::uint64_t version,
                  bool may_stream, std::string& key, std::optional<CachedFile>& slot) {
  std::string new_key = name + "#" + std::to_string(version);
  if (new_key == key) return;
  key = new_key;
  slot.reset();
  if (name.empty() || !is_data_file_name(root, name)) return;
  CachedFile f{name, root / name, nullptr};
  if (may_stream && is_video_name(name)) {
    slot = std::move(f);
    return;
  }
  if (auto bytes = read_file(f.path, kMaxImageBytes))
    f.bytes = std::make_shared<const std::string>(std::move(*bytes));
  else if (!may_stream)
    return;  // a logo that cannot be read is no logo
  slot = std::move(f);
}

}  // namespace

bool is_data_file_name(const fs::path& root, std::string_view name) { return is_regular_file_in(root, name); }

void render_internal_pages(AppState& s, bool reload) {
  const Settings& set = s.settings;
  Palette palette = palette_of(set);
  OrderedJson look_json = start_look_json(set);
  // A background video comes from where the engine can play it.
  if (look_json["video"] == true && !look_json["img"].get<std::string>().empty())
    look_json["img"] = s.web->media_base_url() + look_json["img"].get<std::string>();
  std::string look = json_for_script(look_json);
  std::string home = json_for_script(home_json(s));
  const Engine& engine = engine_by_id(set.engine);

  std::string start = render_start_page({home, look, palette.theme, std::string(engine.search_prefix),
                                         std::string(engine.name), s.i18n_script});
  std::string panel = render_shell("panel", palette.theme, s.i18n_script);

  const fs::path root = s.data_dir.root;
  s.page_cache->write([&](PageCacheData& c) {
    c.start_html = std::move(start);
    c.panel_html = std::move(panel);
    c.icons_dir = root / "icones";
    refresh_file(root, set.bg_image, set.bg_version, true, c.background_key, c.background);
    refresh_file(root, set.logo_image, set.logo_version, false, c.logo_key, c.logo);
  });

  std::string update = "window.veskLook && veskLook(" + look + "); window.veskHome && veskHome(" +
                       home + ")";
  std::string error_look = error_page_look_script(palette);
  auto refresh = [&](Tab& t) {
    if (t.is_panel || !t.view) return;
    // An error page is drawn again in the new look; reloaded, it tries its
    // address again and fails in the new language.
    if (s.errors.shown.contains(t.id)) t.view->eval(reload ? "location.reload()" : error_look);
    if (!is_internal_url(t.url)) return;
    t.view->eval(reload ? "location.reload()" : update);
  };
  for (auto& t : s.tabs.list) refresh(t);
  if (s.tabs.spare_tab) refresh(*s.tabs.spare_tab);
}

}  // namespace vesk
