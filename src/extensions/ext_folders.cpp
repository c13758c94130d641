/*
 * Puts extension folders in place, swaps them and removes them, with a suffix on the folder name
 * as the only record of how far a job got. An import copies the chosen tree to a ".tmp" folder and
 * hands it to replace_folder, which renames it over the old one. Staged updates go through the
 * same kind of swap, after their site restriction is written. Work cut short leaves ".tmp" or
 * ".del" entries, which remove_leftovers deletes by name, while ".upd" folders are left for
 * apply_staged_updates.
 */
#include "extensions/ext_folders.h"

#include <system_error>

#include "extensions/ext_files.h"
#include "extensions/extension_id.h"
#include "extensions/site_access.h"
#include "extensions/zip_extract.h"
#include "util/files.h"

namespace vesk {

namespace {

// Appends to the last name itself, where operator/ would add a path part: "x" with ".del" gives
// "x.del", a sibling of "x".
fs::path with_suffix(const fs::path& p, std::string_view suffix) {
  fs::path out = p;
  out += suffix;
  return out;
}

// Looks at the entry itself, so a link whose target is gone still counts as present and is moved
// out of the way.
bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// Copies a folder tree, files one by one; the first error stops the copy.
// Links are followed (a developer's folder may link shared code) but a link
// back to a folder being copied is skipped, so a loop cannot run for ever.
Result<void> copy_tree(const fs::path& from, const fs::path& to, std::vector<fs::path>& ancestors,
                       bool top) {
  std::error_code ec;
  fs::create_directories(to, ec);
  if (ec) return fail(ec.message());
  fs::directory_iterator it(from, ec);
  if (ec) return fail(ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(ec.message());
    const fs::path& source = it->path();
    std::string name = source.filename().string();
    // Reserved names are skipped only at the root of the tree; deeper down the same name is an
    // ordinary file and is copied.
    if (top && is_reserved_top_level_name(name)) continue;
    fs::file_status st = fs::status(source, ec);
    if (ec) return fail(ec.message());
    if (fs::is_directory(st)) {
      fs::path real = fs::canonical(source, ec);
      if (ec) return fail(ec.message());
      bool loop = false;
      for (const auto& a : ancestors) loop = loop || a == real;
      if (loop) continue;
      // Holds only the folders on the way down to this one, so a folder linked from two siblings
      // is copied twice and just a real cycle is skipped.
      ancestors.push_back(real);
      auto copied = copy_tree(source, to / name, ancestors, false);
      ancestors.pop_back();
      if (!copied) return copied;
    } else if (fs::is_regular_file(st)) {
      fs::copy_file(source, to / name, fs::copy_options::overwrite_existing, ec);
      if (ec) return fail(ec.message());
    }
  }
  // A failed increment turns the iterator into the end one, so the loop stops normally and the
  // error can only be seen here.
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace

Result<void> replace_folder(const fs::path& incoming, const fs::path& target) {
  std::error_code ec;
  const fs::path aside = with_suffix(target, ".del");
  // A rename cannot replace a folder that has content, so an old ".del" must go first.
  fs::remove_all(aside, ec);
  bool moved_aside = false;
  if (exists_no_follow(target)) {
    fs::rename(target, aside, ec);
    if (!ec) {
      moved_aside = true;
    } else {
      fs::remove_all(target, ec);
    }
  }
  fs::rename(incoming, target, ec);
  if (ec) {
    // The text is taken before the rename back, which reuses ec.
    std::string why = ec.message();
    if (moved_aside) fs::rename(aside, target, ec);
    return fail(why);
  }
  fs::remove_all(aside, ec);
  return {};
}

void remove_leftovers(const fs::path& extensions_dir) {
  std::error_code ec;
  // Names are collected first because deleting entries during the iteration leaves it unspecified
  // whether the iterator still sees them.
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(extensions_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.ends_with(".tmp") || name.ends_with(".del")) doomed.push_back(it->path());
  }
  for (const auto& p : doomed) fs::remove_all(p, ec);
}

StagedUpdates apply_staged_updates(const fs::path& extensions_dir, const SiteLists& sites) {
  StagedUpdates out;
  std::vector<std::string> staged;
  std::error_code ec;
  for (fs::directory_iterator it(extensions_dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.ends_with(".upd")) continue;
    std::string id = name.substr(0, name.size() - 4);
    // Only folders named by an id are updates of ours; anything else would
    // replace a working extension with something that cannot load.
    std::error_code kind_ec;
    // is_directory follows links, so the separate link test is what keeps a linked folder out.
    if (is_extension_id(id) && it->is_directory(kind_ec) && !it->is_symlink(kind_ec))
      staged.push_back(std::move(id));
  }
  for (const std::string& id : staged) {
    const fs::path current = extensions_dir / id;
    const fs::path old = extensions_dir / (id + ".del");
    const fs::path incoming = extensions_dir / (id + ".upd");
    // Runs before anything is renamed, so a failure here leaves both the staged and the current
    // folder under their names.
    if (auto it = sites.find(id); it != sites.end()) {
      if (auto limited = apply_site_access(incoming, it->second); !limited) {
        out.held.emplace_back(id, limited.error());
        continue;
      }
    }
    fs::remove_all(old, ec);
    bool had_current = exists_no_follow(current);
    if (had_current) {
      fs::rename(current, old, ec);
      if (ec) continue;  // both folders stay as they are
    }
    // With no current folder the update is simply moved into place, and there is nothing to put
    // back if that fails.
    fs::rename(incoming, current, ec);
    if (ec) {
      if (had_current) fs::rename(old, current, ec);
      continue;
    }
    fs::remove_all(old, ec);
    out.updated.push_back(id);
  }
  return out;
}

Result<void> delete_extension_folder(const fs::path& extensions_dir, std::string_view id) {
  auto parsed = parse_extension_id(id);
  // The parser also finds an id inside longer text, such as a link, so the result must equal the
  // whole input before it becomes a path.
  if (!parsed || *parsed != id) return fail("ID invalide");
  const fs::path folder = extensions_dir / std::string(id);
  std::error_code ec;
  fs::remove_all(folder, ec);
  if (!ec) return {};
  // The removal may have stopped halfway; the rename takes what remains away from the id's name. A
  // folder that was never there is no error and has already returned success.
  const fs::path aside = with_suffix(folder, ".del");
  fs::remove_all(aside, ec);
  fs::rename(folder, aside, ec);
  if (ec) return fail(ec.message());
  return {};
}

Result<fs::path> import_unpacked_folder(const fs::path& chosen, const fs::path& extensions_dir) {
  std::error_code ec;
  if (!fs::is_regular_file(chosen / "manifest.json", ec)) return fail("Ce dossier n'a pas de manifest.json.");
  const std::string path_text = chosen.string();
  // Hashes the path as it was given, before links are resolved, so the same folder reached by
  // another path gets another id.
  const std::string id = extension_id_for_path(path_text);
  const fs::path work = extensions_dir / (id + ".tmp");
  const fs::path target = extensions_dir / id;

  // Copying a folder into itself would never end.
  fs::path real_chosen = fs::weakly_canonical(chosen, ec);
  // The working folder may not exist yet, which weakly_canonical accepts. The call is skipped
  // after a first error so that ec keeps it for the test below.
  fs::path real_work = ec ? fs::path() : fs::weakly_canonical(work, ec);
  if (ec) return fail(ec.message());
  if (is_inside(real_work, real_chosen)) return fail("Ce dossier contient le dossier des extensions.");

  fs::remove_all(work, ec);
  // Starting with the chosen folder itself makes a link back to the root count as a loop.
  std::vector<fs::path> ancestors{fs::canonical(chosen, ec)};
  if (ec) return fail(ec.message());
  if (auto copied = copy_tree(chosen, work, ancestors, true); !copied) {
    fs::remove_all(work, ec);
    return fail(copied.error());
  }
  (void)write_file_atomic(work / ".vesk-local", path_text);
  // The installed copy is touched only now, once the new tree is complete.
  if (auto replaced = replace_folder(work, target); !replaced) {
    fs::remove_all(work, ec);
    return fail(replaced.error());
  }
  return target;
}

}  // namespace vesk
