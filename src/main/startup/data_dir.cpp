/*
 * Picks the data folder, builds the paths inside it and clears what interrupted saves left there.
 * resolve_data_dir tries Vesk-data beside the program, creating it if it can, then falls back to
 * the per-user folder. has_portable_data therefore has to be asked before it, or a plain download
 * would already look like a portable copy.
 */
#include "main/startup/data_dir.h"

#include <unistd.h>

#include <fstream>

#include "extensions/extension_storage.h"
#include "util/files.h"

namespace vesk {

namespace fs = std::filesystem;

DataDir data_dir_at(const fs::path& root) {
  return {root,
          root / "web",
          root / "extensions",
          root / "reglages.json",
          root / "a-nettoyer.json",
          root / "coffre.vesk"};
}

namespace {

// The folder is usable only when a file can really be written into it.
bool writable_folder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return false;
  fs::path probe = dir / ".test";
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << "ok";
    // Flushed and checked again, because a full disk may show only when the bytes are really
    // written. The block closes the file before it is removed.
    out.flush();
    if (!out) return false;
  }
  fs::remove(probe, ec);
  return true;
}

fs::path per_user_root(const System& system) {
  auto data_home = system.env("XDG_DATA_HOME");
  // A relative value is passed over, as it would depend on the current directory; /data gives
  // /data/vesk.
  if (data_home && !data_home->empty() && fs::path(*data_home).is_absolute())
    return fs::path(*data_home) / "vesk";
  auto home = system.env("HOME");
  if (home && !home->empty() && fs::path(*home).is_absolute())
    return fs::path(*home) / ".local" / "share" / "vesk";
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  return (ec ? fs::path("/tmp") : tmp) / "vesk";
}

}  // namespace

DataDir resolve_data_dir(const System& system) {
  fs::path root;
  std::optional<fs::path> unwritable;
  auto exe = system.exe_path();
  if (exe && writable_folder(exe->parent_path() / "Vesk-data")) {
    root = exe->parent_path() / "Vesk-data";
  } else {
    root = per_user_root(system);
    std::error_code ec;
    fs::create_directories(root, ec);
    // Set only when Vesk-data exists but failed the write test, not when it could not be created.
    if (exe && fs::is_directory(exe->parent_path() / "Vesk-data", ec)) unwritable = exe->parent_path() / "Vesk-data";
  }
  DataDir dir = data_dir_at(root);
  dir.unwritable_portable = unwritable;
  std::error_code ec;
  fs::create_directories(dir.extensions_dir, ec);
  fs::create_directories(dir.web_dir, ec);
  return dir;
}

std::optional<bool> has_portable_data(const System& system) {
  auto exe = system.exe_path();
  if (!exe) return std::nullopt;
  std::error_code ec;
  return fs::is_directory(exe->parent_path() / "Vesk-data", ec);
}

bool in_writable_folder(const System& system) {
  auto exe = system.exe_path();
  return exe && ::access(exe->parent_path().c_str(), W_OK) == 0;
}

void remove_interrupted_saves(const DataDir& dir) {
  remove_temp_leftovers(dir.root);
  remove_temp_leftovers(extension_storage_dir(dir.root));
  std::error_code ec;
  for (fs::directory_iterator it(dir.extensions_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    // Links are not followed, so nothing outside the extensions folder is cleaned through one.
    if (it->symlink_status(sec).type() == fs::file_type::directory) remove_temp_leftovers(it->path());
  }
}

}  // namespace vesk
