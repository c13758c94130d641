#include "extensions/context_menus.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr std::size_t kMaxTitle = 300;
constexpr std::size_t kMaxSelection = 32;

bool known_context(const std::string& c) {
  for (const char* k : {"all", "page", "frame", "selection", "link", "editable", "image", "video", "audio",
                        "launcher", "browser_action", "page_action", "action"})
    if (c == k) return true;
  return false;
}

Result<void> apply(MenuItem& item, const Json& props) {
  if (!props.is_object()) return {};
  if (props.contains("title")) {
    if (!props["title"].is_string()) return fail("The title must be a text.");
    item.title = props["title"].get<std::string>().substr(0, kMaxTitle);
  }
  if (props.contains("contexts")) {
    const Json& c = props["contexts"];
    std::vector<std::string> list;
    if (c.is_string()) list.push_back(c.get<std::string>());
    else if (c.is_array())
      for (const Json& v : c)
        if (v.is_string()) list.push_back(v.get<std::string>());
    if (list.empty()) return fail("Contexts must not be empty.");
    for (const std::string& one : list)
      if (!known_context(one)) return fail("Unknown context: " + one);
    item.contexts = std::move(list);
  }
  if (props.contains("enabled") && props["enabled"].is_boolean()) item.enabled = props["enabled"].get<bool>();
  if (props.contains("visible") && props["visible"].is_boolean()) item.visible = props["visible"].get<bool>();
  return {};
}

}  // namespace

Result<MenuItem> menu_item_from(const Json& props, const Json& id) {
  if (!id.is_string() && !id.is_number_integer()) return fail("The id must be a text or a number.");
  MenuItem item{.id = id, .contexts = {"page"}};
  if (auto done = apply(item, props); !done) return fail(done.error());
  std::string type = props.is_object() ? props.value("type", "normal") : "normal";
  if (type != "separator" && item.title.empty()) return fail("A menu item needs a title.");
  return item;
}

Result<MenuItem> updated_menu_item(MenuItem item, const Json& props) {
  if (auto done = apply(item, props); !done) return fail(done.error());
  return item;
}

bool menu_item_shows(const MenuItem& item, const MenuPlace& place) {
  if (!item.visible || item.title.empty()) return false;
  auto has = [&](const char* c) { return std::find(item.contexts.begin(), item.contexts.end(), c) != item.contexts.end(); };
  if (has("all")) return true;
  if (place.link && has("link")) return true;
  if (place.selection && has("selection")) return true;
  return !place.link && !place.selection && has("page");
}

std::string menu_item_label(const MenuItem& item, const std::string& selection) {
  std::string shown = selection;
  if (shown.size() > kMaxSelection) {
    std::size_t cut = kMaxSelection;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    shown = shown.substr(0, cut) + "…";
  }
  std::string out;
  for (std::size_t i = 0; i < item.title.size(); ++i) {
    if (item.title.compare(i, 2, "%s") == 0) {
      out += shown;
      ++i;
    } else {
      out += item.title[i];
    }
  }
  return out;
}

}  // namespace vesk
