#pragma once
// The items an extension adds to a page's context menu (contextMenus.*):
// what an item holds, which menus it shows in, the checks on what the
// extension gives, its sub-menus and check items, and the form they are
// kept in between two runs of the browser.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "util/json.h"
#include "util/result.h"

namespace vesk {

enum class MenuItemType { Normal, Checkbox, Radio, Separator };

struct MenuItem {
  Json id;            // the extension's id for it: a text or a number
  std::string title;
  std::vector<std::string> contexts;  // "page", "selection", "link", "all"...
  bool enabled = true;
  bool visible = true;
  MenuItemType type = MenuItemType::Normal;
  bool checked = false;  // checkbox and radio items only
  Json parent;           // the id of the item it is under; null at the top
  // Where it shows: the page's address, the link's address (match
  // patterns); none: everywhere.
  std::vector<std::string> document_patterns, target_patterns;
};

// Where the menu opens: on a link, over selected text, or on the page.
struct MenuPlace {
  bool link = false;
  bool selection = false;
  std::string page_url, link_url;
  std::string selected;  // the selected text, for "%s" in titles; "…" when unknown
};

// A new item from contextMenus.create's properties, or why it is refused:
// an id of the wrong type, no title, a context or type this browser does
// not know, `checked` on an item that cannot be checked.
Result<MenuItem> menu_item_from(const Json& props, const Json& id);
// The item with the properties of contextMenus.update applied.
Result<MenuItem> updated_menu_item(MenuItem item, const Json& props);

// Whether the item is in the menu opened at `place`: "all", or "link" on a
// link, "selection" over a selection, "page" elsewhere, and on the pages
// (links) its patterns name. Items only for images, media, frames or
// fields never show (those menus are not offered).
bool menu_item_shows(const MenuItem& item, const MenuPlace& place);

// Its text in the menu, "%s" standing for the selection (shortened).
std::string menu_item_label(const MenuItem& item, const std::string& selection);

// The title of the sub-menu that gathers an extension's items when it has
// more than one at the top (as Chrome gathers them): its name, its message
// resolved from `messages` (keys in lower case, as read_messages gives them).
std::string menu_group_title(const Json& manifest, const Json& messages);

// Whether an extension's items outlive the run: Chrome keeps them for the
// extensions whose background comes and goes (a service worker, a Manifest
// V2 page with "persistent": false), which make them once at install; a
// background that runs all along makes them again each time it starts.
bool menus_are_kept(const Json& manifest);

// What a pick of a checkbox or radio item did to it.
struct MenuPick {
  bool checkable = false;
  bool checked = false, was_checked = false;
};

// One extension's items, in the order they were made. Radio items next to
// each other under the same parent are one group: exactly one of them is
// checked (the last one checked, else the first).
class MenuItems {
 public:
  static constexpr std::size_t kMaxItems = 1000;

  Result<void> create(const Json& props, const Json& id);
  Result<void> update(const Json& id, const Json& props);
  // The item and everything under it.
  Result<void> remove(const Json& id);
  void clear() { items_.clear(); }
  // The person picked the item: a checkbox turns over, a radio item is
  // checked and the others of its group are not.
  std::optional<MenuPick> pick(const Json& id);

  const MenuItem* find(const Json& id) const;
  // The items directly under `parent` (null: the top), in order.
  std::vector<const MenuItem*> children(const Json& parent) const;
  bool empty() const { return items_.empty(); }
  std::size_t size() const { return items_.size(); }

  // The kept form, and the items read back from it (what does not pass the
  // checks of create is left out).
  Json to_json() const;
  static MenuItems from_json(const Json& kept);

 private:
  std::vector<MenuItem>::iterator at(const Json& id);
  void settle_radios(const MenuItem* chosen);

  std::vector<MenuItem> items_;
};

}  // namespace vesk
