#pragma once
// User scripts and style sheets: where they run (a script world, which
// frames, when, on which addresses) said once for every caller.
#include <webkit/webkit.h>

#include <memory>
#include <string>
#include <vector>

namespace vesk::gtk {

struct ScriptPlace {
  const char* world = nullptr;  // the page's own world when null
  bool all_frames = false;
  bool at_end = false;          // at the document's end instead of its start
  // The engine's address patterns ("https://*.example.com/*"); an empty
  // allow list: every address.
  std::vector<std::string> allow, block;
};

struct UserScriptUnref {
  void operator()(WebKitUserScript* s) const { webkit_user_script_unref(s); }
};
struct UserStyleUnref {
  void operator()(WebKitUserStyleSheet* s) const { webkit_user_style_sheet_unref(s); }
};
using UserScriptPtr = std::unique_ptr<WebKitUserScript, UserScriptUnref>;
using UserStylePtr = std::unique_ptr<WebKitUserStyleSheet, UserStyleUnref>;

UserScriptPtr make_user_script(const std::string& source, const ScriptPlace& place = {});
UserStylePtr make_user_style(const std::string& css, const ScriptPlace& place = {});
// Adds a script the content manager keeps as long as it lives.
void add_user_script(WebKitUserContentManager* ucm, const std::string& source, const ScriptPlace& place = {});

}  // namespace vesk::gtk
