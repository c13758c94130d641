/*
 * Keeps one State per extension and turns it into a filter that is put into the attached content
 * managers. A change goes through rebuild(), which copies what it needs into a Job for a worker
 * thread; translated() and then compiled() take the result back on the UI thread, and apply()
 * swaps the filter. Both steps look the State up again by id and compare its generation, since it
 * may have changed or gone in the meantime. start() has to come before call(), which otherwise
 * answers with the permission error.
 */
#include "platform/gtk/gtk_ext_dnr.h"

#include <algorithm>

#include "settings/settings_file.h"
#include "util/files.h"

namespace vesk::gtk {

namespace {

constexpr const char* kNoPermission = "The extension has no 'declarativeNetRequest' permission.";

// Shared by the identifiers given to new lists and by the sweep in compiled() that finds old ones,
// so both have to build the name the same way.
std::string filter_prefix(const std::string& id) { return "ext-" + id + "-"; }

// The engine's filter objects are counted references of their own.
struct FilterRef {
  WebKitUserContentFilter* f = nullptr;
  FilterRef() = default;
  // Takes over a reference the caller already holds and adds none; a borrowed filter has to be
  // referenced first, as apply() does.
  explicit FilterRef(WebKitUserContentFilter* owned) : f(owned) {}
  FilterRef(const FilterRef&) = delete;
  FilterRef& operator=(FilterRef&& o) noexcept {
    // Assigning an object to itself would otherwise release the filter and leave nothing to take
    // back.
    if (this != &o) {
      reset();
      f = std::exchange(o.f, nullptr);
    }
    return *this;
  }
  ~FilterRef() { reset(); }
  void reset() {
    if (f) webkit_user_content_filter_unref(f);
    f = nullptr;
  }
};

// Without a ruleIds array the rules come back whole. Otherwise the result follows the order of the
// rules, not of the ids: ruleIds [3, 1] against rules 1, 2, 3 gives 1, 3, and an empty ruleIds
// gives an empty list. Each rule must have an "id", as it is read from a const object.
Json ids_filter(const Json& rules, const Json& args) {
  const Json* filter = args.is_object() && args.contains("filter") && args["filter"].is_object() ? &args["filter"] : nullptr;
  if (!filter || !filter->contains("ruleIds") || !(*filter)["ruleIds"].is_array()) return rules;
  Json out = Json::array();
  for (const Json& r : rules)
    for (const Json& id : (*filter)["ruleIds"])
      if (r["id"] == id) out.push_back(r);
  return out;
}

}  // namespace

// Lives from the first start() to forget(); stop() only empties its list, which is how the session
// rules outlast switching off and on.
struct ExtensionRules::State {
  std::string id;
  std::filesystem::path dir, file;
  std::optional<std::vector<std::string>> sites;
  Json manifest;
  bool permitted = false;
  bool running = false;
  std::vector<DnrRuleset> sets;
  std::vector<std::string> enabled;
  Json dynamic = Json::array();
  Json session = Json::array();
  // Raised by each rebuild() and stop(); a job carrying an older number is dropped on its return.
  unsigned generation = 0;
  std::string identifier;  // of the list in the pages, empty when none
  // Held here as well as in the managers, so that attach() can give the current list to a manager
  // that comes later.
  FilterRef filter;
  std::vector<std::string> manifest_notes;  // what the manifest's rule sets lack
  std::vector<std::string> notes;           // that, and the rules left out
  // Counted by the worker and copied here by translated(), so it describes the last translation
  // accepted, not a change still on its way.
  std::size_t static_rules = 0;
};

// One list on its way: read and translated on a worker thread, then
// compiled (or found compiled) by the store.
struct ExtensionRules::Job {
  // Expires when the ExtensionRules is destroyed; the callbacks test it before they touch self,
  // which is a plain pointer.
  std::weak_ptr<int> alive;
  ExtensionRules* self = nullptr;
  // The id rather than a pointer to the State, because forget() may erase the State while the job
  // is running.
  std::string id;
  unsigned generation = 0;
  bool regex_refused = false;
  std::filesystem::path dir;
  std::optional<std::vector<std::string>> sites;
  std::vector<DnrRuleset> sets;  // the enabled ones, in order
  Json dynamic, session;
  // Results.
  DnrTranslation t;
  std::vector<std::string> problems;
  std::size_t static_rules = 0;
  std::string identifier;
  std::shared_ptr<GBytes> bytes;
};

ExtensionRules::ExtensionRules(std::filesystem::path store_dir) : cancel_(g_cancellable_new()) {
  std::error_code ec;
  std::filesystem::create_directories(store_dir, ec);
  store_ = GObjectPtr<WebKitUserContentFilterStore>(webkit_user_content_filter_store_new(store_dir.c_str()));
}

ExtensionRules::~ExtensionRules() {
  // Store operations still pending are cancelled; callbacks arriving after destruction find alive
  // expired and only free what they hold. The managers are counted references and may live on, so
  // the lists are taken out of them below.
  g_cancellable_cancel(cancel_.get());
  for (auto& [id, s] : states_)
    if (!s->identifier.empty())
      for (auto& u : ucms_) webkit_user_content_manager_remove_filter_by_id(u.get(), s->identifier.c_str());
}

void ExtensionRules::start(const std::string& id, const std::filesystem::path& dir, const Json& manifest,
                           const std::filesystem::path& rules_file,
                           const std::optional<std::vector<std::string>>& sites) {
  auto& slot = states_[id];
  if (!slot) {
    slot = std::make_unique<State>();
    slot->id = id;
  }
  State& s = *slot;
  s.dir = dir;
  s.file = rules_file;
  s.sites = sites;
  s.manifest = manifest;
  s.permitted = has_dnr_permission(manifest);
  s.running = true;
  // The State may be left from an earlier run, so what the manifest yields is cleared and built
  // anew; the session rules are deliberately not touched.
  s.manifest_notes.clear();
  s.sets = manifest_rulesets(manifest, &s.manifest_notes);
  s.enabled.clear();
  for (const DnrRuleset& r : s.sets)
    if (r.enabled) s.enabled.push_back(r.id);
  s.dynamic = Json::array();
  // What the extension changed (dynamic rules, rule sets switched) is kept
  // beside its storage.
  // (5 000 rules fit in far less than the size read.)
  if (auto bytes = read_file(rules_file, std::size_t(16) << 20)) {
    auto kept = parse_rules(*bytes);
    if (kept && kept->is_object()) {
      if (kept->contains("dynamic") && (*kept)["dynamic"].is_array()) s.dynamic = (*kept)["dynamic"];
      // Keeps the first rules and cuts the tail: with a limit of 5 000, a file holding 5 003 loses
      // its last three.
      if (s.dynamic.size() > kDnrDynamicRules) {
        s.dynamic.erase(s.dynamic.begin() + kDnrDynamicRules, s.dynamic.end());
        s.manifest_notes.push_back("more than " + std::to_string(kDnrDynamicRules) +
                                   " dynamic rules were kept: the rest are ignored");
      }
      if (kept->contains("enabled") && (*kept)["enabled"].is_array()) {
        std::vector<std::string> ids;
        for (const Json& e : (*kept)["enabled"])
          if (e.is_string()) ids.push_back(e.get<std::string>());
        // Starts from no enabled sets, so the saved choice replaces the manifest's instead of
        // adding to it. If the update is refused, the manifest's choice stands.
        if (auto on = apply_ruleset_update({}, s.sets, Json{{"enableRulesetIds", ids}})) s.enabled = *on;
      }
    } else {
      (void)keep_bad_copy(rules_file, *bytes);
      // Reached when the text is not a JSON object: dynamic stays empty, enabled keeps the
      // manifest's choice, and the next save() writes a new file in its place.
      s.manifest_notes.push_back("the saved dynamic rules could not be read; a copy is kept beside them");
    }
  }
  if (!s.permitted && !s.sets.empty())
    s.manifest_notes.push_back("without the declarativeNetRequest permission its rule sets are not used");
  s.notes = s.manifest_notes;
  if (!s.permitted) return;
  rebuild(s);
}

void ExtensionRules::stop(const std::string& id) {
  auto it = states_.find(id);
  if (it == states_.end()) return;
  State& s = *it->second;
  s.running = false;
  ++s.generation;  // a list still on its way is dropped
  apply(s, "", nullptr);
}

void ExtensionRules::forget(const std::string& id) {
  // stop() needs the State to know which identifier to take out of the managers, so it has to run
  // before the erase.
  stop(id);
  states_.erase(id);
}

void ExtensionRules::attach(WebKitUserContentManager* ucm) {
  // Recorded even when no list is ready: one still being compiled reaches this manager later
  // through apply().
  ucms_.push_back(GObjectPtr<WebKitUserContentManager>::ref(ucm));
  for (auto& [id, s] : states_)
    if (s->running && s->filter.f) webkit_user_content_manager_add_filter(ucm, s->filter.f);
}

void ExtensionRules::detach(WebKitUserContentManager* ucm) {
  std::erase_if(ucms_, [&](const auto& u) { return u.get() == ucm; });
}

std::vector<std::string> ExtensionRules::notes(const std::string& id) const {
  auto it = states_.find(id);
  return it == states_.end() ? std::vector<std::string>{} : it->second->notes;
}

void ExtensionRules::rebuild(State& s, bool regex_refused) {
  auto* job = new Job;
  job->alive = alive_;
  job->self = this;
  job->id = s.id;
  // Two quick changes might make jobs 5 and 6; the State then holds 6, so job 5 is dropped
  // whichever finishes first.
  job->generation = ++s.generation;
  job->regex_refused = regex_refused;
  job->dir = s.dir;
  job->sites = s.sites;
  // Walks the manifest's sets, not the enabled ids, so the order in which sets were switched on
  // does not decide which of them gets the room for static rules first.
  for (const DnrRuleset& r : s.sets)
    if (std::find(s.enabled.begin(), s.enabled.end(), r.id) != s.enabled.end()) job->sets.push_back(r);
  job->dynamic = s.dynamic;
  job->session = s.session;
  ++jobs_;
  GTask* task = g_task_new(nullptr, nullptr, [](GObject*, GAsyncResult* res, gpointer) {
    auto* j = static_cast<Job*>(g_task_get_task_data(G_TASK(res)));
    if (!j->alive.expired()) j->self->translated(j);
  }, nullptr);
  // The task owns the job and deletes it when its last reference goes, after the callback has run;
  // translated() must therefore move out whatever it needs for longer.
  g_task_set_task_data(task, job, [](gpointer p) { delete static_cast<Job*>(p); });
  // Runs off the UI thread, so it works only on the copies in the Job and never reaches through
  // self to the State.
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* j = static_cast<Job*>(data);
    std::vector<DnrSource> sources;
    for (const DnrRuleset& r : j->sets) {
      // The min() keeps the unsigned subtraction from wrapping: with a limit of 100 and 130 rules
      // counted, room is 0 rather than a huge number.
      std::size_t room = kDnrStaticRules - std::min(kDnrStaticRules, j->static_rules);
      sources.push_back(read_ruleset(j->dir, r, room, j->problems));
      j->static_rules += sources.back().rules.size();
    }
    sources.push_back({"_dynamic", j->dynamic});
    sources.push_back({"_session", j->session});
    j->t = translate_rules(sources, j->regex_refused, j->sites);
    // The hash covers the translated list, so rules that translate to the same JSON get the same
    // identifier and can be found in the store again.
    j->identifier = filter_prefix(j->id) + rules_hash(j->t.json);
    j->bytes = std::shared_ptr<GBytes>(g_bytes_new(j->t.json.data(), j->t.json.size()), g_bytes_unref);
    g_task_return_boolean(t, TRUE);
  });
  g_object_unref(task);
}

// Back on the UI thread with the list: taken from the store when it was
// compiled before, compiled otherwise.
void ExtensionRules::translated(Job* job) {
  // Lowered before any return, so that dropped jobs count as finished too; busy() would otherwise
  // stay true.
  --jobs_;
  auto it = states_.find(job->id);
  if (it == states_.end() || it->second->generation != job->generation || !it->second->running) return;
  State& s = *it->second;
  s.static_rules = job->static_rules;
  s.notes = s.manifest_notes;
  for (auto& p : job->problems) s.notes.push_back(p);
  for (auto& p : job->t.skipped) s.notes.push_back(p);
  // The log names the first few; the extension's notes hold them all.
  std::size_t shown = 0, left_out = job->problems.size() + job->t.skipped.size();
  for (const auto* list : {&job->problems, &job->t.skipped})
    for (const std::string& n : *list)
      if (shown++ < 20) g_message("extension %s: rule not used: %s", job->id.c_str(), n.c_str());
  if (left_out > 20) g_message("extension %s: %zu rules or rule sets not used in all", job->id.c_str(), left_out);
  // Nothing to block with: the previous list is taken out and the store is not asked.
  if (job->t.entries == 0) return apply(s, "", nullptr);
  // The same list is already in the pages, so it stays there without a swap.
  if (job->identifier == s.identifier) return;
  // The task deletes its own Job soon after this returns, so the contents move to a new one that
  // the store callbacks delete. jobs_ goes up again for this second step, and compiled() lowers
  // it.
  auto* pending = new Job(std::move(*job));
  ++jobs_;
  webkit_user_content_filter_store_load(store_.get(), pending->identifier.c_str(), cancel_.get(),
      [](GObject* store, GAsyncResult* res, gpointer data) {
        auto* j = static_cast<Job*>(data);
        WebKitUserContentFilter* f = webkit_user_content_filter_store_load_finish(
            WEBKIT_USER_CONTENT_FILTER_STORE(store), res, nullptr);
        if (f || j->alive.expired()) {
          if (!j->alive.expired()) j->self->compiled(j, f, nullptr);
          else if (f) webkit_user_content_filter_unref(f);
          delete j;
          return;
        }
        // Not compiled before: compile it now.
        webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(store), j->identifier.c_str(),
            j->bytes.get(), j->self->cancel_.get(), [](GObject* st, GAsyncResult* r, gpointer d) {
              auto* jj = static_cast<Job*>(d);
              GError* error = nullptr;
              WebKitUserContentFilter* saved = webkit_user_content_filter_store_save_finish(
                  WEBKIT_USER_CONTENT_FILTER_STORE(st), r, &error);
              if (!jj->alive.expired()) jj->self->compiled(jj, saved, error ? error->message : "unknown error");
              else if (saved) webkit_user_content_filter_unref(saved);
              if (error) g_error_free(error);
              delete jj;
            }, j);
      }, pending);
}

void ExtensionRules::compiled(Job* job, WebKitUserContentFilter* filter, const char* error) {
  --jobs_;
  // Takes the reference the store handed over, so each return below releases it; apply() adds one
  // of its own for the State.
  FilterRef owned(filter);
  auto it = states_.find(job->id);
  if (it == states_.end() || it->second->generation != job->generation || !it->second->running) return;
  State& s = *it->second;
  if (!filter) {
    std::string why = error ? error : "unknown error";
    // One expression the engine does not read refuses the whole list: try
    // again without the regexFilter rules, the likeliest cause.
    if (job->t.regex_rules > 0 && !job->regex_refused) {
      s.notes.push_back("the engine refused the rule list (" + why + "): the regexFilter rules are left out");
      g_message("extension %s: rule list refused (%s), again without its regexFilter rules", job->id.c_str(),
                why.c_str());
      return rebuild(s, true);
    }
    s.notes.push_back("the engine refused the rule list: " + why);
    g_warning("extension %s: rule list refused: %s", job->id.c_str(), why.c_str());
    return apply(s, "", nullptr);
  }
  apply(s, job->identifier, filter);
  // Lists of this extension compiled before and no longer used leave the store.
  std::string id = s.id, keep = job->identifier;
  struct Sweep {
    std::weak_ptr<int> alive;
    std::string prefix, keep;
  };
  webkit_user_content_filter_store_fetch_identifiers(store_.get(), cancel_.get(),
      [](GObject* st, GAsyncResult* r, gpointer d) {
        // Takes the Sweep over first, so it is freed on any way out of the callback.
        std::unique_ptr<Sweep> sw(static_cast<Sweep*>(d));
        gchar** ids = webkit_user_content_filter_store_fetch_identifiers_finish(WEBKIT_USER_CONTENT_FILTER_STORE(st), r);
        for (gchar** p = ids; p && *p; ++p) {
          std::string name = *p;
          // For an extension "abc" keeping "ext-abc-2", a stored "ext-abc-1" is removed, while
          // "ext-xyz-1" stays because its prefix differs.
          if (name.starts_with(sw->prefix) && name != sw->keep && !sw->alive.expired())
            webkit_user_content_filter_store_remove(WEBKIT_USER_CONTENT_FILTER_STORE(st), *p, nullptr,
                [](GObject* from, GAsyncResult* done, gpointer) {
                  webkit_user_content_filter_store_remove_finish(WEBKIT_USER_CONTENT_FILTER_STORE(from), done, nullptr);
                }, nullptr);
        }
        g_strfreev(ids);
      }, new Sweep{alive_, filter_prefix(id), keep});
}

void ExtensionRules::apply(State& s, const std::string& identifier, WebKitUserContentFilter* filter) {
  // The old list is removed by its identifier, so this has to happen before s.identifier is
  // overwritten.
  if (!s.identifier.empty())
    for (auto& u : ucms_) webkit_user_content_manager_remove_filter_by_id(u.get(), s.identifier.c_str());
  s.identifier = identifier;
  // The new filter is referenced before the assignment releases the old one; a null filter leaves
  // the State with none.
  s.filter = FilterRef(filter ? webkit_user_content_filter_ref(filter) : nullptr);
  if (filter)
    for (auto& u : ucms_) webkit_user_content_manager_add_filter(u.get(), filter);
}

void ExtensionRules::save(const State& s) {
  if (s.file.empty()) return;
  // The file is written whole each time, with the rules and the enabled sets together, whichever
  // of them changed. Session rules are left out, so they end with the run.
  Json kept = {{"dynamic", s.dynamic}, {"enabled", s.enabled}};
  std::error_code ec;
  std::filesystem::create_directories(s.file.parent_path(), ec);
  // A failed write is only logged: the change stays in memory and the call that led here still
  // succeeds.
  if (auto w = write_file_atomic(s.file, kept.dump(1)); !w)
    g_warning("extension %s: dynamic rules not saved: %s", s.id.c_str(), w.error().c_str());
}

Result<Json> ExtensionRules::call(const std::string& id, const std::string& method, const Json& args) {
  auto it = states_.find(id);
  // An extension that was never started gets the same answer as one without the permission.
  if (it == states_.end() || !it->second->permitted) return fail(kNoPermission);
  State& s = *it->second;
  Json options = args.is_object() && args.contains("options") ? args["options"] : Json::object();
  if (method == "declarativeNetRequest.getDynamicRules") return Json{{"v", ids_filter(s.dynamic, args)}};
  if (method == "declarativeNetRequest.getSessionRules") return Json{{"v", ids_filter(s.session, args)}};
  if (method == "declarativeNetRequest.getEnabledRulesets") return Json{{"v", s.enabled}};
  // Capped as in the worker, so the answer goes down to 0 and does not wrap.
  if (method == "declarativeNetRequest.getAvailableStaticRuleCount")
    return Json{{"v", kDnrStaticRules - std::min(kDnrStaticRules, s.static_rules)}};
  if (method == "declarativeNetRequest.updateDynamicRules" || method == "declarativeNetRequest.updateSessionRules") {
    bool dynamic = method == "declarativeNetRequest.updateDynamicRules";
    auto next = apply_rule_update(dynamic ? s.dynamic : s.session, options,
                                  dynamic ? kDnrDynamicRules : kDnrSessionRules);
    // The update comes back as a complete new list, so a refused one leaves the present rules, the
    // file and the pages as they were.
    if (!next) return fail(next.error());
    (dynamic ? s.dynamic : s.session) = std::move(*next);
    if (dynamic) save(s);
  } else if (method == "declarativeNetRequest.updateEnabledRulesets") {
    auto next = apply_ruleset_update(s.enabled, s.sets, options);
    if (!next) return fail(next.error());
    s.enabled = std::move(*next);
    save(s);
  } else {
    return fail("Unsupported: " + method);
  }
  // The answer does not wait for the new list; until it is compiled the pages keep the previous
  // one. For an extension that is switched off the change is only stored, and the next start()
  // builds from it.
  if (s.running) rebuild(s);
  return Json{{"v", nullptr}};
}

}  // namespace vesk::gtk
