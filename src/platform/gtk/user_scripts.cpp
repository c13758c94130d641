/*
 * Translates a ScriptPlace into the arguments of WebKit's script and style sheet constructors.
 * Both makers build their pattern arrays on the stack, pick the frames, and hand back an object
 * whose one reference the caller owns.
 */
#include "platform/gtk/user_scripts.h"

namespace vesk::gtk {

namespace {

// A NULL-ended array of the texts (kept alive by `texts`), or NULL for none.
class PatternList {
 public:
  explicit PatternList(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) items_.push_back(t.c_str());
    items_.push_back(nullptr);
  }
  // The closing null is always stored, so an empty list has size 1 and yields NULL, while one
  // pattern gives size 2 and yields the array.
  const char* const* get() const { return items_.size() > 1 ? items_.data() : nullptr; }

 private:
  std::vector<const char*> items_;
};

WebKitUserContentInjectedFrames frames_of(const ScriptPlace& p) {
  return p.all_frames ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
}

}  // namespace

UserScriptPtr make_user_script(const std::string& source, const ScriptPlace& place) {
  PatternList allow(place.allow), block(place.block);
  auto when = place.at_end ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  // A null world takes the constructor without a world argument.
  return UserScriptPtr(place.world ? webkit_user_script_new_for_world(source.c_str(), frames_of(place), when,
                                                                      place.world, allow.get(), block.get())
                                   : webkit_user_script_new(source.c_str(), frames_of(place), when, allow.get(),
                                                            block.get()));
}

// Sheets have no injection time, so at_end is ignored here. At user level, a page's own normal
// rules win over the sheet's unless those are marked !important.
UserStylePtr make_user_style(const std::string& css, const ScriptPlace& place) {
  PatternList allow(place.allow), block(place.block);
  return UserStylePtr(place.world ? webkit_user_style_sheet_new_for_world(css.c_str(), frames_of(place),
                                                                          WEBKIT_USER_STYLE_LEVEL_USER, place.world,
                                                                          allow.get(), block.get())
                                  : webkit_user_style_sheet_new(css.c_str(), frames_of(place),
                                                                WEBKIT_USER_STYLE_LEVEL_USER, allow.get(),
                                                                block.get()));
}

void add_user_script(WebKitUserContentManager* ucm, const std::string& source, const ScriptPlace& place) {
  // The temporary pointer drops its reference at the end of this statement; the manager's own
  // reference keeps the script alive.
  webkit_user_content_manager_add_script(ucm, make_user_script(source, place).get());
}

}  // namespace vesk::gtk
