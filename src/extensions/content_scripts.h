#pragma once
// An extension's content scripts and styles, read from its manifest, and
// the text of the user scripts that carry them into pages.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extensions/match_pattern.h"
#include "util/json.h"

namespace vesk {

namespace fs = std::filesystem;

enum class RunAt { DocumentStart, DocumentEnd, DocumentIdle };

struct ContentScript {
  UrlRules rules;
  std::vector<std::string> js, css;  // file names inside the extension
  RunAt run_at = RunAt::DocumentIdle;
  bool all_frames = false;
  // Also in about:blank and srcdoc frames whose parent it matches.
  bool match_about_blank = false;
};

// At most this many entries are read; the rest are ignored.
inline constexpr std::size_t kMaxContentScripts = 100;

// The manifest's "content_scripts": entries that are not objects, or have
// no valid match pattern, are left out; members of the wrong type count as
// absent.
std::vector<ContentScript> read_content_scripts(const Json& manifest);

// Where the engine itself keeps a content script, with the allow and block
// lists of its user scripts and style sheets (EnginePattern texts): the
// script's matches on the sites the user allowed, minus its exclusions.
// `guard` when the lists cannot say it all (globs, or a pattern the engine
// cannot express): the file then goes behind the in-page guard, and with
// no lists the guard alone decides. `nowhere` when the matches and the
// allowed sites never meet.
struct ContentPlan {
  std::vector<std::string> allow, block;
  bool guard = false;
  bool nowhere = false;
};
ContentPlan plan_content_script(const ContentScript& script, const std::optional<std::vector<std::string>>& sites);

// One of the extension's files, read inside its folder; nothing when it
// cannot be.
std::optional<std::string> content_file(const fs::path& folder, const std::string& file);

// The user script for a script file behind the guard, which stops it unless
// the page's address passes the rules and (when `sites` is given) its host
// is one of those sites or under one.
std::string guarded_script(const ContentScript& script, const std::optional<std::vector<std::string>>& sites,
                           const std::string& js);
// The same for about:blank and srcdoc frames (match_about_blank): placed in
// every frame, it runs only in such a frame, judged by the address of the
// first parent that is not one (a parent of another origin stops it).
std::string about_blank_script(const ContentScript& script, const std::optional<std::vector<std::string>>& sites,
                               const std::string& js);
// A style file the engine's lists cannot place: a script behind the guard
// that adds the style to the page.
std::string guarded_style(const ContentScript& script, const std::optional<std::vector<std::string>>& sites,
                          const std::string& css);

// The guard alone: a JavaScript expression true when the page may run the
// script.
std::string content_script_guard(const ContentScript& script,
                                 const std::optional<std::vector<std::string>>& sites);

}  // namespace vesk
