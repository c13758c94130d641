#pragma once
// The one folder where the browser keeps everything.
#include <filesystem>
#include <optional>

#include "platform/system.h"

namespace vesk {

struct DataDir {
  std::filesystem::path root;
  std::filesystem::path web_dir;         // the web engine's profile
  std::filesystem::path extensions_dir;  // unpacked extensions
  std::filesystem::path settings_file;   // reglages.json
  std::filesystem::path cleanup_file;    // a-nettoyer.json
  std::filesystem::path vault_file;      // coffre.vesk
  // The Vesk-data folder beside the program when it exists but cannot be
  // written: the person's data is then kept in root instead, and told so.
  std::optional<std::filesystem::path> unwritable_portable;
};

// Vesk-data beside the executable when it can be written there, else the
// per-user data folder ($XDG_DATA_HOME/vesk). Never fails: creation errors
// surface later, where files are written.
DataDir resolve_data_dir(const System& system);

// The paths of a data folder at root (nothing is created).
DataDir data_dir_at(const std::filesystem::path& root);

// Start-up: removes the temporary files of saves that a crash or a kill
// interrupted, in the data folder, in each extension's folder and in the
// extensions' stored data.
void remove_interrupted_saves(const DataDir& dir);

// True when a folder Vesk-data exists beside the executable (an installed or
// portable copy). Unknown when the executable's path cannot be read.
std::optional<bool> has_portable_data(const System& system);

// True when the executable's own folder can be written to by this account.
bool in_writable_folder(const System& system);

}  // namespace vesk
