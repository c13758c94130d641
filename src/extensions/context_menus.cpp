/*
 * Keeps the context menu items an extension creates and works out what the menu shows. Properties
 * pass through apply, which checks them and copies them into an item; MenuItems then checks what
 * depends on other items, such as duplicate ids and parents, before storing it. The items lie in
 * one flat list that also gives the order of siblings, each naming its parent by id, or null at
 * the top. Create, update, remove and a radio pick finish with settle_radios. to_json writes the
 * property names create reads, so from_json rebuilds the list through the same checks.
 */
#include "extensions/context_menus.h"

#include <algorithm>

#include "extensions/manifest.h"
#include "extensions/match_pattern.h"
#include "util/text.h"

namespace vesk {

namespace {

constexpr std::size_t kMaxTitle = 300;
constexpr std::size_t kMaxSelection = 32;
constexpr std::size_t kMaxPatterns = 100;

bool known_context(const std::string& c) {
  for (const char* k : {"all", "page", "frame", "selection", "link", "editable", "image", "video", "audio",
                        "launcher", "browser_action", "page_action", "action"})
    if (c == k) return true;
  return false;
}

std::optional<MenuItemType> type_named(const std::string& name) {
  if (name == "normal") return MenuItemType::Normal;
  if (name == "checkbox") return MenuItemType::Checkbox;
  if (name == "radio") return MenuItemType::Radio;
  if (name == "separator") return MenuItemType::Separator;
  return std::nullopt;
}

const char* type_name(MenuItemType type) {
  switch (type) {
    case MenuItemType::Checkbox: return "checkbox";
    case MenuItemType::Radio: return "radio";
    case MenuItemType::Separator: return "separator";
    case MenuItemType::Normal: break;
  }
  return "normal";
}

bool checkable(MenuItemType type) { return type == MenuItemType::Checkbox || type == MenuItemType::Radio; }

// Text and number ids do not compare equal, so 1 and "1" are two different items.
bool is_id(const Json& id) { return id.is_string() || id.is_number_integer(); }

Result<std::vector<std::string>> patterns_of(const Json& list) {
  if (!list.is_array()) return fail("URL patterns must be a list.");
  if (list.size() > kMaxPatterns) return fail("Too many URL patterns.");
  std::vector<std::string> out;
  for (const Json& p : list) {
    // One bad pattern fails the whole list, so an item is not stored with fewer patterns than were
    // asked for.
    if (!p.is_string() || !match_pattern_regex(p.get<std::string>()))
      return fail("Invalid url pattern '" + (p.is_string() ? p.get<std::string>() : p.dump()) + "'");
    out.push_back(p.get<std::string>());
  }
  return out;
}

// Changes just the properties that are present, which lets creation and update share it. It stops
// at the first error with earlier properties already written, so a caller must pass a copy or a
// fresh item and drop it on failure.
Result<void> apply(MenuItem& item, const Json& props) {
  if (!props.is_object()) return {};
  // The type comes before "checked", since the test below uses the new type; a switch to a type
  // that cannot be checked clears the mark.
  if (props.contains("type")) {
    auto type = props["type"].is_string() ? type_named(props["type"].get<std::string>()) : std::nullopt;
    if (!type) return fail("Unknown type: " + (props["type"].is_string() ? props["type"].get<std::string>() : props["type"].dump()));
    item.type = *type;
    if (!checkable(item.type)) item.checked = false;
  }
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
  if (props.contains("checked") && props["checked"].is_boolean()) {
    // Even `checked: false` is refused on such an item.
    if (!checkable(item.type)) return fail(R"(Only items with type "radio" or "checkbox" can be checked)");
    item.checked = props["checked"].get<bool>();
  }
  if (props.contains("enabled") && props["enabled"].is_boolean()) item.enabled = props["enabled"].get<bool>();
  if (props.contains("visible") && props["visible"].is_boolean()) item.visible = props["visible"].get<bool>();
  for (auto [key, list] : {std::pair{"documentUrlPatterns", &item.document_patterns},
                           std::pair{"targetUrlPatterns", &item.target_patterns}}) {
    // Null leaves the old patterns in place, while an empty list removes the limit.
    if (!props.contains(key) || props[key].is_null()) continue;
    auto patterns = patterns_of(props[key]);
    if (!patterns) return fail(patterns.error());
    *list = std::move(*patterns);
  }
  return {};
}

bool patterns_allow(const std::vector<std::string>& patterns, const std::string& url) {
  return patterns.empty() || rules_match(UrlRules{.matches = patterns}, url);
}

}  // namespace

Result<MenuItem> menu_item_from(const Json& props, const Json& id) {
  if (!is_id(id)) return fail("The id must be a text or a number.");
  MenuItem item{.id = id, .contexts = {"page"}};
  if (auto done = apply(item, props); !done) return fail(done.error());
  if (item.type != MenuItemType::Separator && item.title.empty()) return fail("A menu item needs a title.");
  // Only the form of the parent's id is checked here; whether that item exists is for
  // MenuItems::create to find out.
  if (props.is_object() && props.contains("parentId") && !props["parentId"].is_null()) {
    if (!is_id(props["parentId"])) return fail("The parent's id must be a text or a number.");
    item.parent = props["parentId"];
  }
  return item;
}

// Takes the item by value, so a refused change leaves the caller's item untouched. The title is
// checked again because turning a separator without a title into a normal item must fail.
Result<MenuItem> updated_menu_item(MenuItem item, const Json& props) {
  if (auto done = apply(item, props); !done) return fail(done.error());
  if (item.type != MenuItemType::Separator && item.title.empty()) return fail("A menu item needs a title.");
  return item;
}

bool menu_item_shows(const MenuItem& item, const MenuPlace& place) {
  if (!item.visible || (item.title.empty() && item.type != MenuItemType::Separator)) return false;
  if (!patterns_allow(item.document_patterns, place.page_url)) return false;
  // Target patterns are about a link, so an item that has them stays hidden where there is none.
  if (!item.target_patterns.empty() && (!place.link || !patterns_allow(item.target_patterns, place.link_url)))
    return false;
  auto has = [&](const char* c) { return std::find(item.contexts.begin(), item.contexts.end(), c) != item.contexts.end(); };
  if (has("all")) return true;
  if (place.link && has("link")) return true;
  if (place.selection && has("selection")) return true;
  // "page" counts only where there is neither link nor selection: an item with just "page"
  // disappears when text is selected.
  return !place.link && !place.selection && has("page");
}

std::string menu_item_label(const MenuItem& item, const std::string& selection) {
  std::string shown = selection;
  if (shown.size() > kMaxSelection) {
    // With 31 ASCII bytes before a two-byte character, byte 32 is a continuation byte, so the cut
    // moves back to 31 and that character is dropped whole before the ellipsis.
    std::size_t cut = kMaxSelection;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
    shown = shown.substr(0, cut) + "…";
  }
  std::string out;
  for (std::size_t i = 0; i < item.title.size(); ++i) {
    // Only the title is scanned, so a "%s" inside the selected text stays as it is.
    if (item.title.compare(i, 2, "%s") == 0) {
      out += shown;
      ++i;
    } else {
      out += item.title[i];
    }
  }
  return out;
}

std::string menu_group_title(const Json& manifest, const Json& messages) {
  std::string name = text_of(manifest, "name");
  if (is_message_reference(name)) {
    // The reference is "__MSG_" (6 characters), the key and "__" (2): "__MSG_appName__" has 15, so
    // 7 are taken from position 6, giving "appname" once lowered. `messages` must therefore have
    // lower-case keys.
    std::string key = ascii_lower(name.substr(6, name.size() - 8));
    name = messages.is_object() && messages.contains(key) ? text_of(messages[key], "message") : "";
  }
  return name.substr(0, kMaxTitle);
}

bool menus_are_kept(const Json& manifest) {
  if (!manifest.is_object() || !manifest.contains("background") || !manifest["background"].is_object()) return false;
  const Json& bg = manifest["background"];
  if (manifest.value("manifest_version", 2) >= 3) return bg.contains("service_worker");
  // An absent "persistent" reads as null, which does not equal false, so only an explicit false
  // counts.
  return bg.value("persistent", Json()) == false;
}

// ---- one extension's items ----------------------------------------------------

std::vector<MenuItem>::iterator MenuItems::at(const Json& id) {
  return std::find_if(items_.begin(), items_.end(), [&](const MenuItem& m) { return m.id == id; });
}

const MenuItem* MenuItems::find(const Json& id) const {
  auto it = std::find_if(items_.begin(), items_.end(), [&](const MenuItem& m) { return m.id == id; });
  return it == items_.end() ? nullptr : &*it;
}

std::vector<const MenuItem*> MenuItems::children(const Json& parent) const {
  std::vector<const MenuItem*> out;
  for (const MenuItem& m : items_)
    if (m.parent == parent) out.push_back(&m);
  return out;
}

// Each run of radio items under one parent keeps exactly one checked:
// `chosen` when it is in the run, else the last one checked, else the first.
void MenuItems::settle_radios(const MenuItem* chosen) {
  std::vector<Json> parents;
  for (const MenuItem& m : items_)
    if (std::find(parents.begin(), parents.end(), m.parent) == parents.end()) parents.push_back(m.parent);
  for (const Json& parent : parents) {
    std::vector<MenuItem*> siblings;
    for (MenuItem& m : items_)
      if (m.parent == parent) siblings.push_back(&m);
    for (std::size_t i = 0; i < siblings.size();) {
      // A sibling of another type ends the run, so two radio groups can share a parent with a
      // separator between them.
      if (siblings[i]->type != MenuItemType::Radio) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < siblings.size() && siblings[end]->type == MenuItemType::Radio) ++end;
      MenuItem* keep = nullptr;
      // Later checked items win until `chosen` is met, after which nothing replaces it. With A and
      // C checked and A chosen, A is kept and C loses its mark; with none chosen, C is kept.
      for (std::size_t k = i; k < end; ++k)
        if (siblings[k] == chosen || (siblings[k]->checked && (!keep || keep != chosen))) keep = siblings[k];
      if (!keep) keep = siblings[i];
      for (std::size_t k = i; k < end; ++k) siblings[k]->checked = siblings[k] == keep;
      i = end;
    }
  }
}

Result<void> MenuItems::create(const Json& props, const Json& id) {
  if (is_id(id) && find(id)) return fail("Cannot create item with duplicate id " + id.dump());
  if (items_.size() >= kMaxItems) return fail("Too many menu items.");
  auto item = menu_item_from(props, id);
  if (!item) return fail(item.error());
  if (!item->parent.is_null()) {
    const MenuItem* parent = find(item->parent);
    if (!parent) return fail("Cannot find menu item with id " + item->parent.dump());
    if (parent->type != MenuItemType::Normal) return fail(R"(Parent items must have type "normal")");
  }
  // Read before the item is moved from. The pointer to it is taken after push_back, which may move
  // the whole list in memory.
  bool chosen = item->type == MenuItemType::Radio && item->checked;
  items_.push_back(std::move(*item));
  settle_radios(chosen ? &items_.back() : nullptr);
  return {};
}

Result<void> MenuItems::update(const Json& id, const Json& props) {
  auto it = at(id);
  if (it == items_.end()) return fail("Cannot find menu item with id " + id.dump());
  // Works on a copy that is written back after the last check, so a refused update changes
  // nothing.
  auto item = updated_menu_item(*it, props);
  if (!item) return fail(item.error());
  bool moved = props.is_object() && props.contains("parentId");
  if (moved) {
    Json parent = props["parentId"];
    if (!parent.is_null() && !is_id(parent)) return fail("The parent's id must be a text or a number.");
    // Never under itself or one of its own items.
    for (Json up = parent; !up.is_null();) {
      // The walk follows parents to the top. With B under A, putting A under B starts at B, goes
      // up to A, meets the id and is refused; such a ring would cut both off from the top level
      // and keep this walk from ending.
      if (up == id) return fail("A menu item cannot be put under itself or one of its own items.");
      const MenuItem* p = find(up);
      if (!p) return fail("Cannot find menu item with id " + up.dump());
      if (up == parent && p->type != MenuItemType::Normal) return fail(R"(Parent items must have type "normal")");
      up = p->parent;
    }
    item->parent = parent;
  }
  if (item->type != MenuItemType::Normal && !children(id).empty())
    return fail(R"(Parent items must have type "normal")");
  bool chosen = item->type == MenuItemType::Radio && props.is_object() && props.value("checked", Json()) == true;
  *it = std::move(*item);
  // A new parent takes it last among its items, as Chrome places it.
  if (moved) std::rotate(it, it + 1, items_.end());
  // Looked up again, since the rotation may leave `it` on another item.
  settle_radios(chosen ? find(id) : nullptr);
  return {};
}

Result<void> MenuItems::remove(const Json& id) {
  if (!find(id)) return fail("Cannot find menu item with id " + id.dump());
  // This list grows while it is walked: children found are appended and later searched for their
  // own children. Indexing stays valid when push_back reallocates.
  std::vector<Json> gone = {id};
  for (std::size_t i = 0; i < gone.size(); ++i)
    for (const MenuItem& m : items_)
      if (m.parent == gone[i]) gone.push_back(m.id);
  std::erase_if(items_, [&](const MenuItem& m) { return std::find(gone.begin(), gone.end(), m.id) != gone.end(); });
  // A removal can leave a run with nothing checked, or join two runs by taking out the separator
  // between them, leaving two checked.
  settle_radios(nullptr);
  return {};
}

std::optional<MenuPick> MenuItems::pick(const Json& id) {
  auto it = at(id);
  if (it == items_.end()) return std::nullopt;
  // The old state is taken before the change: a checkbox flips, while a radio item already checked
  // stays checked.
  MenuPick out{.checkable = checkable(it->type), .was_checked = it->checked};
  if (it->type == MenuItemType::Checkbox) it->checked = !it->checked;
  if (it->type == MenuItemType::Radio) {
    it->checked = true;
    settle_radios(&*it);
  }
  out.checked = it->checked;
  return out;
}

Json MenuItems::to_json() const {
  Json out = Json::array();
  for (const MenuItem& m : items_) {
    Json one = {{"id", m.id}, {"title", m.title}, {"contexts", m.contexts}, {"type", type_name(m.type)},
                {"enabled", m.enabled}, {"visible", m.visible}};
    // Written for checkable items only, because apply refuses "checked" on the others when the
    // list is read back.
    if (checkable(m.type)) one["checked"] = m.checked;
    if (!m.parent.is_null()) one["parentId"] = m.parent;
    if (!m.document_patterns.empty()) one["documentUrlPatterns"] = m.document_patterns;
    if (!m.target_patterns.empty()) one["targetUrlPatterns"] = m.target_patterns;
    out.push_back(std::move(one));
  }
  return out;
}

MenuItems MenuItems::from_json(const Json& kept) {
  MenuItems out;
  if (!kept.is_array()) return out;
  // An item moved under another parent may come before that parent: what
  // waits for its parent is tried again once more of them are in.
  std::vector<const Json*> waiting;
  for (const Json& one : kept)
    if (one.is_object() && one.contains("id") && waiting.size() < kMaxItems) waiting.push_back(&one);
  // For a child listed before its parent, the first round makes the parent and the second the
  // child. A round that makes nothing ends the loop, which drops invalid entries and those whose
  // parent never came.
  for (bool progress = true; progress && !waiting.empty();) {
    progress = false;
    std::erase_if(waiting, [&](const Json* one) {
      bool made = out.create(*one, (*one)["id"]).has_value();
      progress = progress || made;
      return made || out.size() >= kMaxItems;
    });
  }
  return out;
}

}  // namespace vesk
