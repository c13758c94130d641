#pragma once
// The items an extension adds to a page's context menu (contextMenus.*):
// what an item holds, which menus it shows in, and the checks on what the
// extension gives.
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

struct MenuItem {
  Json id;            // the extension's id for it: a text or a number
  std::string title;
  std::vector<std::string> contexts;  // "page", "selection", "link", "all"...
  bool enabled = true;
  bool visible = true;
};

// Where the menu opens: on a link, over selected text, or on the page.
struct MenuPlace {
  bool link = false;
  bool selection = false;
};

// A new item from contextMenus.create's properties, or why it is refused:
// an id of the wrong type, no title, a context this browser does not know.
Result<MenuItem> menu_item_from(const Json& props, const Json& id);
// The item with the properties of contextMenus.update applied.
Result<MenuItem> updated_menu_item(MenuItem item, const Json& props);

// Whether the item is in the menu opened at `place`: "all", or "link" on a
// link, "selection" over a selection, "page" elsewhere. Items only for
// images, media, frames or fields never show (those menus are not offered).
bool menu_item_shows(const MenuItem& item, const MenuPlace& place);

// Its text in the menu, "%s" standing for the selection (shortened).
std::string menu_item_label(const MenuItem& item, const std::string& selection);

}  // namespace vesk
