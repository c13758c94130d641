#include "setup/install_job.h"

#include "setup/desktop_entry.h"
#include "setup/setup_texts.h"
#include "settings/i18n/linux_texts.h"
#include "util/app_version.h"
#include "util/files.h"

namespace vesk {

namespace fs = std::filesystem;
using namespace setup_texts;

// Only the first "{}" is filled, and braces inside detail stay as they are. A text without "{}"
// comes back unchanged.
std::string setup_texts::fill_detail(std::string_view text, std::string_view detail) {
  std::string out(text);
  if (auto at = out.find("{}"); at != std::string::npos) out.replace(at, 2, detail);
  return out;
}

namespace {

// There is no pause after the last attempt: five copies wait at most 4 x 600 ms = 2.4 s, and six
// data removals 5 x 700 ms = 3.5 s.
constexpr int kCopyAttempts = 5;
constexpr std::chrono::milliseconds kCopyRetry{600};
constexpr int kDataAttempts = 6;
constexpr std::chrono::milliseconds kDataRetry{700};

// Looks at the name itself, so a link whose target is gone still counts as existing.
bool exists_here(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

bool real_folder(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::directory && !ec;
}

// A folder of ours (one the record lists) is a real folder all the way: a
// link put where one should be would carry the files written into it, and
// later the uninstaller's removals, somewhere else.
bool folders_of_ours_are_real(const fs::path& path, const InstallRecord& rec) {
  for (fs::path q = path; !q.empty(); q = q.parent_path()) {
    if (rec.has(q) && !real_folder(q)) return false;
    if (q == q.parent_path()) break;
  }
  return true;
}

// Creates dir and every missing parent, listing each one made. The folder
// itself must be a real folder, not a link to one.
Result<void> ensure_folder(const fs::path& dir, InstallRecord& rec, SetupFiles& files) {
  std::vector<fs::path> missing;
  fs::path p = dir;
  for (; !p.empty() && !exists_here(p); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  if ((p == dir && !real_folder(dir)) || !folders_of_ours_are_real(p, rec)) return fail(error_text(ENOTDIR));
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    auto made = files.make_folder(*it);
    if (!made) return made;
    rec.add({WrittenKind::Folder, *it, {}});
  }
  if (!real_folder(dir)) return fail(error_text(ENOTDIR));
  return {};
}

Result<void> write_listed(const fs::path& target, std::string_view bytes, bool executable,
                          InstallRecord& rec, SetupFiles& files) {
  // Parents are listed before the file, so the reverse order of the uninstall takes the file
  // first.
  auto folder = ensure_folder(target.parent_path(), rec, files);
  if (!folder) return folder;
  auto written = files.write_file(target, bytes, executable);
  if (!written) return written;
  rec.add({WrittenKind::File, target, {}});
  return {};
}

// The record does not list itself; run_uninstall removes it by its place.
Result<void> save_record(const SetupPlaces& places, const InstallRecord& rec, SetupFiles& files) {
  return files.write_file(places.record, record_text(rec), false);
}

// canonical fails on a missing path, so before a first install the answer is false and the program
// gets copied.
bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code e1, e2;
  fs::path ca = fs::canonical(a, e1), cb = fs::canonical(b, e2);
  return !e1 && !e2 && ca == cb;
}

// The program on the command path: a link to the installed program, unless
// the name is taken by something else, which stays as it is.
std::string link_on_path(const SetupPlaces& places, InstallRecord& rec, SetupFiles& files) {
  std::error_code ec;
  if (exists_here(places.bin_link)) {
    // A link from an earlier install is accepted when its stored target is exactly places.exe. One
    // that points elsewhere is not added and gives a warning.
    if (fs::is_symlink(places.bin_link, ec) && fs::read_symlink(places.bin_link, ec) == places.exe && !ec) {
      rec.add({WrittenKind::Link, places.bin_link, places.exe});
      return "";
    }
    return std::string(kOtherProgramLink);
  }
  auto folder = ensure_folder(places.bin_link.parent_path(), rec, files);
  if (!folder) return fill_detail(kNoShortcuts, folder.error());
  auto linked = files.make_link(places.bin_link, places.exe);
  if (!linked) return fill_detail(kNoShortcuts, linked.error());
  rec.add({WrittenKind::Link, places.bin_link, places.exe});
  return "";
}

Result<void> make_shortcuts(const SetupPlaces& places, const std::vector<AppIcon>& icons,
                            InstallOptions options, InstallRecord& rec, SetupFiles& files) {
  // Built before anything is written, so a path that no Exec line can hold leaves no half-made set
  // of shortcuts.
  auto entry = desktop_entry_text(places.exe);
  if (!entry) return fail(places.exe.string());
  if (options.menu) {
    auto menu = write_listed(places.desktop_file, *entry, false, rec, files);
    if (!menu) return menu;
    for (const AppIcon& icon : icons) {
      // Size 48 goes to 48x48/apps/vesk.png, size 0 to scalable/apps/vesk.svg.
      std::string size = icon.size ? std::to_string(icon.size) + "x" + std::to_string(icon.size) : "scalable";
      auto put = write_listed(places.icons / size / "apps" / (icon.size ? "vesk.png" : "vesk.svg"), icon.png,
                              false, rec, files);
      if (!put) return put;
    }
  }
  if (options.desktop && !places.desktop_dir.empty()) {
    // Launchers on the desktop are trusted only when they may be run.
    auto launcher = write_listed(places.desktop_dir / "vesk.desktop", *entry, true, rec, files);
    if (!launcher) return launcher;
  }
  return {};
}

// The menu's and the icon theme's caches, refreshed by the desktop's own
// tools when they are there. A menu cache the install brought into being is
// listed, and the uninstall removes it rather than refreshing it; an icon
// cache is only ever refreshed, never started (a cache the theme did not
// have would hide icons installed later).
void refresh_caches(const SetupPlaces& places, InstallRecord& rec, bool uninstalling, SetupFiles& files) {
  fs::path menu_cache = places.applications / "mimeinfo.cache";
  bool had_menu_cache = exists_here(menu_cache);
  std::error_code ec;
  if (uninstalling && rec.has(menu_cache)) {
    if (fs::symlink_status(menu_cache, ec).type() == fs::file_type::regular &&
        folders_of_ours_are_real(places.applications, rec))
      (void)files.remove_file(menu_cache);
  } else if (fs::is_directory(places.applications, ec) && (!uninstalling || had_menu_cache)) {
    files.run_tool("update-desktop-database", {"-q", places.applications.string()});
    if (!uninstalling && !had_menu_cache && exists_here(menu_cache)) rec.add({WrittenKind::Cache, menu_cache, {}});
  }
  if (exists_here(places.icons / "icon-theme.cache"))
    files.run_tool("gtk-update-icon-cache", {"-q", "-t", "-f", places.icons.string()});
}

}  // namespace

Result<InstallOutcome> run_install(const SetupPlaces& places, const fs::path& running_exe,
                                   const std::vector<AppIcon>& icons, InstallOptions options,
                                   SetupFiles& files, const SetupProgress& progress) {
  progress(8, kPreparing);
  InstallRecord made_now;
  if (auto made = ensure_folder(places.install_dir, made_now, files); !made)
    return fail(fill_detail(kCannotCreate, made.error()));
  auto lock = files.try_lock(places.lock);
  if (!lock) return fail(std::string(kOtherJob));
  // The record is read under the lock: a job that ran meanwhile has written
  // its last word, and what this one adds goes after it.
  InstallRecord rec;
  if (auto text = read_file(places.record, 1 << 20))
    if (auto old = parse_record(*text)) rec = std::move(*old);
  for (const Written& w : made_now.written) rec.add(w);
  if (!folders_of_ours_are_real(places.install_dir, rec))
    return fail(fill_detail(kCannotCreate, error_text(ENOTDIR)));
  rec.version = std::string(kAppVersion);
  rec.add({WrittenKind::File, places.lock, {}});
  if (auto made = ensure_folder(places.data_dir, rec, files); !made)
    return fail(fill_detail(kCannotCreate, made.error()));
  if (auto saved = save_record(places, rec, files); !saved) return fail(fill_detail(kCannotCreate, saved.error()));

  if (!same_file(running_exe, places.exe)) {
    progress(40, kCopying);
    Result<void> copied;
    for (int attempt = 1; attempt <= kCopyAttempts; ++attempt) {
      copied = files.copy_file(running_exe, places.exe);
      if (copied) break;
      if (attempt < kCopyAttempts) files.pause(kCopyRetry);
    }
    if (!copied) return fail(fill_detail(kCannotCopy, copied.error()));
    rec.add({WrittenKind::File, places.exe, {}});
    (void)save_record(places, rec, files);
  }

  std::string warn = link_on_path(places, rec, files);
  if (options.desktop || options.menu) {
    progress(68, kShortcuts);
    if (auto made = make_shortcuts(places, icons, options, rec, files); !made && warn.empty())
      warn = fill_detail(kNoShortcuts, made.error());
  }
  progress(88, linux_texts::kRegisterStep);
  refresh_caches(places, rec, false, files);
  if (auto saved = save_record(places, rec, files); !saved) return fail(fill_detail(kCannotCreate, saved.error()));
  progress(100, kFinished);
  return InstallOutcome{places.exe, places.install_dir, warn};
}

SetupPlaces installation_of(const SetupPlaces& places, const fs::path& running_exe) {
  fs::path here = running_exe.parent_path();
  // Only the paths inside the install folder move; the command link, menu and icon places stay the
  // account's.
  if (!here.empty() && exists_here(here / places.record.filename())) return places_in(places, here);
  return places;
}

namespace {

// Still what the install made: a file is a regular file (not replaced by a
// link or a folder), a link still points where it did, and no folder of ours
// above it has become a link.
bool still_ours(const Written& w, const InstallRecord& rec) {
  if (!folders_of_ours_are_real(w.path.parent_path(), rec)) return false;
  std::error_code ec;
  auto st = fs::symlink_status(w.path, ec);
  if (ec) return false;
  switch (w.kind) {
    case WrittenKind::File:
    case WrittenKind::Cache:
      return st.type() == fs::file_type::regular;
    case WrittenKind::Link:
      return st.type() == fs::file_type::symlink && fs::read_symlink(w.path, ec) == w.target && !ec;
    case WrittenKind::Folder:
      return st.type() == fs::file_type::directory;
  }
  return false;
}

}  // namespace

Result<std::string> run_uninstall(const SetupPlaces& places, bool delete_data, SetupFiles& files,
                                  const SetupProgress& progress) {
  if (!exists_here(places.record)) return fail(std::string(kNotInstalled));
  auto lock = files.try_lock(places.lock);
  if (!lock) return fail(std::string(exists_here(places.record) ? kOtherJob : kNotInstalled));
  // Read under the lock, as the install writes it: an install or uninstall
  // that ran meanwhile has finished with it.
  auto text = read_file(places.record, 1 << 20);
  auto rec = text ? parse_record(*text) : std::nullopt;
  if (!rec) {
    // Uninstalled meanwhile: the lock file this made goes again.
    if (!text) (void)files.remove_file(places.lock);
    return fail(std::string(kNotInstalled));
  }
  // The program's folder, or one above it that the install made, became a
  // link: what it holds is not where the install put it. Nothing is removed.
  if (!folders_of_ours_are_real(places.install_dir, *rec)) return fail(error_text(ENOTDIR));

  progress(35, kRemovingShortcuts);
  const auto& w = rec->written;
  for (auto it = w.rbegin(); it != w.rend(); ++it) {
    if (it->kind != WrittenKind::File && it->kind != WrittenKind::Link) continue;
    if (it->path == places.record || it->path == places.lock) continue;
    if (still_ours(*it, *rec)) (void)files.remove_file(it->path);
  }
  progress(58, linux_texts::kUnregisterStep);
  refresh_caches(places, *rec, true, files);

  std::error_code ec;
  if (delete_data && real_folder(places.data_dir) && folders_of_ours_are_real(places.data_dir, *rec)) {
    progress(80, kRemovingData);
    for (int attempt = 1; attempt <= kDataAttempts; ++attempt) {
      if (files.remove_tree(places.data_dir) && !exists_here(places.data_dir)) break;
      if (attempt < kDataAttempts) files.pause(kDataRetry);
    }
  }
  (void)files.remove_file(places.record);
  (void)files.remove_file(places.lock);
  for (auto it = w.rbegin(); it != w.rend(); ++it) {
    if (it->kind != WrittenKind::Folder || !still_ours(*it, *rec)) continue;
    if (!delete_data && it->path == places.data_dir) continue;
    (void)files.remove_empty_folder(it->path);
  }
  progress(100, kFinished);
  return delete_data ? std::string() : places.data_dir.string();
}

}  // namespace vesk
