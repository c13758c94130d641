#pragma once
#include <filesystem>
#include <string>

#include "platform/system.h"

namespace vesk {

// The text of erreur.txt for an error message (lines end with CR LF).
std::string startup_failure_text(const std::string& error);

// Writes erreur.txt into the data folder and opens it with the user's text
// editor, without waiting.
void report_startup_failure(System& system, const std::filesystem::path& root,
                            const std::string& error);

}  // namespace vesk
