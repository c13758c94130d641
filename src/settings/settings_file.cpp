/*
 * Converts the settings record to and from JSON text and keeps damaged files from being lost.
 * Three member tables name each key once; Reader and the Writer functor are passed through them,
 * so the type of a member decides how it is read or written. Loading goes from read_user_file to
 * parse_settings, then keep_bad_copy if anything was dropped, and last confine_look_names.
 * Reader's complete flag carries the news of a dropped value up to the loaded status. Files that
 * cannot be read or parsed in full share one set of ten ".bad" slots beside the original.
 */
#include "settings/settings_file.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <type_traits>

#include "settings/look_files.h"
#include "settings/palette.h"
#include "util/files.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

// The members of the file, in the file's order. This one table drives both
// reading and writing: a member added here is read and written alike.
template <class L, class F>
void look_members(L& l, F&& f) {
  // L is const when writing and mutable when reading. Changing a key text here makes the value
  // under the old key unknown, so it would be ignored on the next load and gone after the next
  // save.
  f("bg_image", l.bg_image);
  f("bg_blur", l.bg_blur);
  f("bg_dim", l.bg_dim);
  f("logo_image", l.logo_image);
  f("logo_size", l.logo_size);
}

template <class T, class F>
void theme_members(T& t, F&& f) {
  f("id", t.id);
  f("name", t.name);
  f("bg", t.bg);
  f("accent", t.accent);
  f("text", t.text);
  // An optional Look leads back into look_members, through Reader::look when reading and json_of
  // when writing.
  f("look", t.look);
}

template <class S, class F>
void settings_members(S& s, F&& f) {
  // The calls fix the order of the keys in the file. When reading, each target already holds its
  // default from Settings, which stays if the key is missing.
  f("theme", s.theme);
  f("engine", s.engine);
  f("kept", s.kept);
  f("autoclean", s.autoclean);
  f("disabled_exts", s.disabled_exts);
  f("pinned_exts", s.pinned_exts);
  f("custom_bg", s.custom_bg);
  f("custom_accent", s.custom_accent);
  f("bg_image", s.bg_image);
  f("bg_blur", s.bg_blur);
  f("bg_dim", s.bg_dim);
  f("bg_version", s.bg_version);
  f("logo_image", s.logo_image);
  f("logo_version", s.logo_version);
  f("logo_size", s.logo_size);
  f("anti_stream", s.anti_stream);
  f("never_save", s.never_save);
  f("default_ask", s.default_ask);
  f("dl_ask", s.dl_ask);
  f("dl_dir", s.dl_dir);
  f("smartscreen", s.smartscreen);
  f("lang", s.lang);
  f("games_side", s.games_side);
  f("ext_sites", s.ext_sites);
  f("vault_lock_min", s.vault_lock_min);
  f("vault_lock_hidden", s.vault_lock_hidden);
  f("backup_auto", s.backup_auto);
  f("custom_text", s.custom_text);
  f("my_themes", s.my_themes);
  f("my_theme", s.my_theme);
  f("my_next", s.my_next);
  f("base_look", s.base_look);
  f("audio_device", s.audio_device);
  f("audio_volume", s.audio_volume);
  f("audio_mute", s.audio_mute);
  f("first_run_done", s.first_run_done);
}

// Reads typed members out of a parsed object. A member of the wrong type is
// left at its default and noted, so the caller can keep the file aside.
class Reader {
 public:
  // Goes from true to false and is not set back, so one Reader has to serve a whole parse, nested
  // themes and looks included.
  bool complete = true;

  // A missing key is not an error and leaves out untouched. A null value is present but not a
  // string, so it counts as dropped.
  void text(const Json& o, const char* key, std::string& out) {
    if (const Json* v = find(o, key)) {
      if (v->is_string()) out = v->get<std::string>();
      else complete = false;
    }
  }

  void flag(const Json& o, const char* key, bool& out) {
    if (const Json* v = find(o, key)) {
      if (v->is_boolean()) out = v->get<bool>();
      else complete = false;
    }
  }

  template <class U>
  void number(const Json& o, const char* key, U& out) {
    // The limit is checked before the cast: 4294967296 in a 32-bit member is refused and the
    // default kept, instead of wrapping to 0. A value that fits but is out of range, such as a
    // blur of 300, passes here and is clamped by parse_settings.
    if (const Json* v = find(o, key)) {
      if (auto n = unsigned_of(*v); n && *n <= std::numeric_limits<U>::max())
        out = static_cast<U>(*n);
      else complete = false;
    }
  }

  // Texts of an array; other elements are dropped.
  template <class Out>
  void texts(const Json& o, const char* key, Out& out) {
    const Json* v = member_of_kind(o, key, Json::value_t::array);
    if (!v) return;
    // Cleared after the kind check: a wrong kind keeps the defaults, while an empty array really
    // empties a list such as kept, which has default entries.
    out.clear();
    for (const Json& e : *v) {
      if (!e.is_string()) {
        complete = false;
        continue;
      }
      // A vector keeps the file's order and repeats; a set has no push_back, so it takes the
      // insert branch and merges duplicates.
      if constexpr (requires { out.push_back(std::string()); }) out.push_back(e.get<std::string>());
      else out.insert(e.get<std::string>());
    }
  }

  void site_map(const Json& o, const char* key, std::map<std::string, std::vector<std::string>>& out) {
    const Json* v = member_of_kind(o, key, Json::value_t::object);
    if (!v) return;
    out.clear();
    for (const auto& [id, list] : v->items()) {
      if (!list.is_array()) {
        complete = false;
        continue;
      }
      // Creates the entry before reading the list, so an id with an empty array is kept with no
      // sites, while an id whose value is no array gets no entry.
      std::vector<std::string>& sites = out[id];
      for (const Json& e : list) {
        if (e.is_string()) sites.push_back(e.get<std::string>());
        else complete = false;
      }
    }
  }

  // A Look object, or null. Inside it a missing key takes zero or "".
  std::optional<Look> look(const Json& v) {
    // null is the written form of "no look", so it does not clear complete; another non-object
    // value does.
    if (v.is_null()) return std::nullopt;
    if (!v.is_object()) {
      complete = false;
      return std::nullopt;
    }
    // Begins from Look's zeros, not from the defaults of Settings: a missing logo_size is 0 here
    // and becomes 32 when parse_settings clamps it.
    Look l;
    look_members(l, [&](const char* key, auto& out) { member(v, key, out); });
    return l;
  }

  void themes(const Json& o, const char* key, std::vector<MyTheme>& out) {
    const Json* v = member_of_kind(o, key, Json::value_t::array);
    if (!v) return;
    out.clear();
    for (const Json& e : *v) {
      if (!e.is_object()) {
        complete = false;
        continue;
      }
      MyTheme t;
      theme_members(t, [&](const char* key, auto& out) { member(e, key, out); });
      // 0 means "no custom theme": a theme with it could never be applied
      // or told apart, so it is dropped (and the file kept aside).
      if (t.id == 0) {
        complete = false;
        continue;
      }
      out.push_back(std::move(t));
    }
  }

  // One member of o into out, read by out's type.
  template <class T>
  void member(const Json& o, const char* key, T& out) {
    // bool must be tested before the unsigned branch, because std::is_unsigned_v<bool> is true and
    // number would reject true and false. The last branch takes what is left, the vectors and sets
    // of strings, so a member of a new kind needs its own branch.
    if constexpr (std::is_same_v<T, std::string>) text(o, key, out);
    else if constexpr (std::is_same_v<T, bool>) flag(o, key, out);
    else if constexpr (std::is_unsigned_v<T>) number(o, key, out);
    else if constexpr (std::is_same_v<T, std::optional<Look>>) {
      if (const Json* l = find(o, key)) out = look(*l);
    } else if constexpr (std::is_same_v<T, std::vector<MyTheme>>) themes(o, key, out);
    else if constexpr (std::is_same_v<T, std::map<std::string, std::vector<std::string>>>) site_map(o, key, out);
    else texts(o, key, out);
  }

 private:
  static const Json* find(const Json& o, const char* key) {
    // The pointer leads into the parsed document, which must outlive its use.
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
  }

  // The member when it has this kind; a member of another kind is noted.
  const Json* member_of_kind(const Json& o, const char* key, Json::value_t kind) {
    const Json* v = find(o, key);
    if (v && v->type() != kind) {
      complete = false;
      return nullptr;
    }
    return v;
  }

  // Only whole, non-negative numbers written without a fraction or exponent
  // count; the parser hands larger ones over as floating point.
  static std::optional<std::uint64_t> unsigned_of(const Json& v) {
    // So 25 is accepted, while 25.0, -1 and "25" give none.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
      return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
  }
};

// Clamping leaves complete alone: an out-of-range number is corrected without a copy of the file
// being kept.
void clamp_look(Look& l) {
  l.bg_blur = clamp_blur(l.bg_blur);
  l.bg_dim = clamp_dim(l.bg_dim);
  l.logo_size = clamp_logo_size(l.logo_size);
}

// A member's value as written to the file, by its type.
template <class T>
OrderedJson json_of(const T& v);

// Writes members into an object, in the table's order.
struct Writer {
  // Holds a reference, so the object being filled must outlive the Writer. New keys are appended,
  // which is how the table's order reaches the file.
  OrderedJson& j;
  template <class T>
  void operator()(const char* key, const T& v) const {
    j[key] = json_of(v);
  }
};

template <class T>
OrderedJson json_of(const T& v) {
  if constexpr (std::is_same_v<T, std::optional<Look>>) {
    // An empty look is written as null instead of being left out, and Reader::look takes null back
    // as empty without marking the file incomplete.
    if (!v) return nullptr;
    OrderedJson j = OrderedJson::object();
    look_members(*v, Writer{j});
    return j;
  } else if constexpr (std::is_same_v<T, MyTheme>) {
    OrderedJson j = OrderedJson::object();
    theme_members(v, Writer{j});
    return j;
  } else if constexpr (std::is_same_v<T, std::map<std::string, std::vector<std::string>>>) {
    // The map needs its branch ahead of the generic one: it has begin() too, and would otherwise
    // go out as an array of pairs. Strings are excluded below for the same reason, or they would
    // become arrays of characters.
    OrderedJson j = OrderedJson::object();
    for (const auto& [id, list] : v) j[id] = json_of(list);
    return j;
  } else if constexpr (requires { v.begin(); } && !std::is_same_v<T, std::string>) {
    OrderedJson a = OrderedJson::array();
    for (const auto& item : v) a.push_back(json_of(item));
    return a;
  } else {
    return v;
  }
}

// An empty name already means no file, so it skips the disk check. A refused name becomes empty,
// which gives no background or the built-in star.
void confine(std::string& name, const fs::path& dir, LookKind kind) {
  if (!name.empty() && !is_stored_look_file(dir, name, kind)) name.clear();
}

constexpr int kBadSlots = 10;

fs::path bad_slot(const fs::path& file, int n) {
  // The suffix joins the file name itself, so the slot lies in the same folder: slot 1 of
  // "reglages.json" is "reglages.json.bad", slot 2 is "reglages.json.bad-2".
  fs::path p = file;
  p += n == 1 ? std::string(".bad") : ".bad-" + std::to_string(n);
  return p;
}

// The slot to keep a copy in, or none when an identical copy is kept already.
std::optional<fs::path> choose_bad_slot(const fs::path& file, std::optional<std::string_view> bytes) {
  // The first free slot wins. The oldest copy is remembered on the way and used when all ten are
  // taken. Without bytes, as for a file that could not be read, no comparison is made.
  std::optional<fs::path> oldest;
  fs::file_time_type oldest_time = fs::file_time_type::max();
  for (int n = 1; n <= kBadSlots; ++n) {
    fs::path p = bad_slot(file, n);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as a taken slot.
    if (!fs::exists(fs::symlink_status(p, ec))) return p;
    if (bytes) {
      auto old = read_file(p, kSettingsMaxBytes);
      if (old && *old == *bytes) return std::nullopt;
    }
    auto t = fs::last_write_time(p, ec);
    if (!ec && t < oldest_time) {
      oldest_time = t;
      oldest = p;
    }
  }
  // If no modification time could be read, the last slot is the one to reuse.
  return oldest ? oldest : bad_slot(file, kBadSlots);
}

}  // namespace

ParsedSettings parse_settings(std::string_view text) {
  ParsedSettings out;
  auto parsed = parse_json(text, kSettingsMaxDepth);
  if (!parsed || !parsed->is_object()) {
    // The settings still hold their defaults at this point, so the caller gets a usable record
    // even from unreadable text.
    out.readable = out.complete = false;
    return out;
  }
  const Json& o = *parsed;
  Settings& s = out.settings;
  Reader r;
  settings_members(s, [&](const char* key, auto& out) { r.member(o, key, out); });

  // Runs after all members are read, since Reader checks types and not these ranges. The looks
  // inside base_look and the themes need the same treatment.
  s.bg_blur = clamp_blur(s.bg_blur);
  s.bg_dim = clamp_dim(s.bg_dim);
  s.logo_size = clamp_logo_size(s.logo_size);
  s.audio_volume = std::min(s.audio_volume, kMaxAudioVolume);
  if (s.base_look) clamp_look(*s.base_look);
  for (MyTheme& t : s.my_themes)
    if (t.look) clamp_look(*t.look);
  out.complete = r.complete;
  return out;
}

void confine_look_names(Settings& s, const fs::path& dir) {
  confine(s.bg_image, dir, LookKind::Background);
  confine(s.logo_image, dir, LookKind::Logo);
  auto confine_look = [&](std::optional<Look>& l) {
    if (!l) return;
    confine(l->bg_image, dir, LookKind::Background);
    confine(l->logo_image, dir, LookKind::Logo);
  };
  confine_look(s.base_look);
  for (MyTheme& t : s.my_themes) confine_look(t.look);
}

// No slot means that an identical copy exists, so the slots are searched again for its path. The
// failure below is reached if that copy can no longer be read or has changed between the two
// passes.
Result<fs::path> keep_bad_copy(const fs::path& file, std::string_view bytes) {
  auto slot = choose_bad_slot(file, bytes);
  if (!slot) {
    // Already kept: name the copy that holds these bytes.
    for (int n = 1; n <= kBadSlots; ++n) {
      auto old = read_file(bad_slot(file, n), kSettingsMaxBytes);
      if (old && *old == bytes) return bad_slot(file, n);
    }
    return fail("copie introuvable");
  }
  if (auto w = write_file_atomic(*slot, bytes); !w) return fail(w.error());
  return *slot;
}

std::optional<fs::path> move_aside(const fs::path& file) {
  auto slot = choose_bad_slot(file, std::nullopt);
  if (!slot) return std::nullopt;
  std::error_code ec;
  // With all slots taken the chosen one may be a folder; the move is then given up rather than
  // renamed over it.
  if (fs::is_directory(fs::symlink_status(*slot, ec))) return std::nullopt;
  // A rename within one folder needs no read access to the contents, so it works for a file too
  // large or forbidden to read. It replaces an older copy in a reused slot.
  fs::rename(file, *slot, ec);
  if (ec) return std::nullopt;
  return slot;
}

UserFileBytes read_user_file(const fs::path& file, std::size_t max_bytes) {
  UserFileBytes out;
  std::error_code ec;
  // A dangling link exists for this test but is no regular file for the next one, which follows
  // links. It is therefore reported unreadable and moved aside, not taken for a missing file.
  if (!fs::exists(fs::symlink_status(file, ec))) return out;
  // The type check keeps read_file away from folders and from pipes, whose opening could block the
  // start.
  if (fs::is_regular_file(fs::status(file, ec))) out.bytes = read_file(file, max_bytes);
  if (out.bytes) return out;
  out.unreadable = true;
  if (auto p = move_aside(file)) out.kept_aside = *p;
  return out;
}

LoadedSettings read_settings_file(const fs::path& file, const fs::path& data_dir) {
  LoadedSettings out;
  UserFileBytes read = read_user_file(file, kSettingsMaxBytes);
  if (!read.bytes) {
    // With neither bytes nor the unreadable flag there was no file, and the status stays at its
    // initial Missing.
    if (read.unreadable) out.status = LoadedSettings::Status::Unusable;
    out.kept_aside = read.kept_aside;
    return out;
  }
  const std::string* bytes = &*read.bytes;
  ParsedSettings parsed = parse_settings(*bytes);
  out.settings = std::move(parsed.settings);
  if (parsed.complete) {
    out.status = LoadedSettings::Status::Ok;
  } else {
    out.status = parsed.readable ? LoadedSettings::Status::Partial
                                 : LoadedSettings::Status::Unusable;
    // The copy is made from the bytes as read, before any save can replace the file. If it fails,
    // kept_aside stays empty and loading goes on.
    if (auto p = keep_bad_copy(file, *bytes)) out.kept_aside = *p;
  }
  confine_look_names(out.settings, data_dir);
  return out;
}

// Drops the status and the kept path, but the side effects remain: a damaged file is still copied
// or moved aside.
Settings load_settings(const fs::path& file, const fs::path& data_dir) {
  return read_settings_file(file, data_dir).settings;
}

OrderedJson settings_json(const Settings& s) {
  OrderedJson j = OrderedJson::object();
  settings_members(s, Writer{j});
  return j;
}

std::string settings_text(const Settings& s) {
  // Texts read from pages are valid UTF-8; replace rather than throw if one
  // ever is not.
  return settings_json(s).dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

// Writes the values as they stand; ranges and look names are checked when loading, not here.
Result<void> save_settings(const fs::path& file, const Settings& settings) {
  return write_file_atomic(file, settings_text(settings));
}

}  // namespace vesk
