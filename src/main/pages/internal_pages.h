#pragma once
#include "main/app/app_state.h"

namespace vesk {

// Re-renders the start page and the panel page into the page cache, reloads
// the background and logo when their file or version changed, and updates
// the start pages that are open (reload = true reloads them instead).
void render_internal_pages(AppState& s, bool reload);

// True for a plain file name of the data folder (no path, no "..") that
// names a regular file there. Background and logo names may come from a
// restored settings file, so they are never taken as paths.
bool is_data_file_name(const std::filesystem::path& root, std::string_view name);

}  // namespace vesk
