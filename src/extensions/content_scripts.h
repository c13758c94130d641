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
};

// At most this many entries are read; the rest are ignored.
inline constexpr std::size_t kMaxContentScripts = 100;

// The manifest's "content_scripts": entries that are not objects, or have
// no valid match pattern, are left out; members of the wrong type count as
// absent.
std::vector<ContentScript> read_content_scripts(const Json& manifest);

// A user script for one file of `script`: a guard that stops it unless the
// page's address passes the rules and (when `sites` is given) its host is
// one of those sites or under one, then the file. A style file becomes a
// script that adds the style to the page. Nothing when the file cannot be
// read inside the folder.
std::optional<std::string> content_script_source(const ContentScript& script, const fs::path& folder,
                                                 const std::string& file, bool is_css,
                                                 const std::optional<std::vector<std::string>>& sites);

// The guard alone: a JavaScript expression true when the page may run the
// script (what content_script_source puts before each file).
std::string content_script_guard(const ContentScript& script,
                                 const std::optional<std::vector<std::string>>& sites);

}  // namespace vesk
