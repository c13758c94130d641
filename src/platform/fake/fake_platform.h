#pragma once
// Headless backend for tests: records every call, lets a test inject window
// and view events, and runs on a clock the test moves by hand.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_sound_server.h"
#include "platform/platform.h"

namespace vesk::fake {

class FakeLoop final : public EventLoop {
 public:
  struct FakeWaker final : Waker {
    bool ended = false;
    int wakes = 0;
    bool pending = false;  // woken since the last Wake was delivered
    bool wake() override {
      ++wakes;
      pending = true;
      return !ended;
    }
  };

  std::shared_ptr<Waker> waker() override { return waker_; }
  TimePoint now() const override { return now_; }
  void set_wakeup(TimePoint at) override { wakeup = at; }
  // Records the handler and returns at once: tests drive it with deliver().
  // A loop whose caller only returns once it ends (the installer's window)
  // is driven from while_running instead, called inside run().
  int run(std::function<void(LoopEvent)> handler) override;
  std::function<void()> while_running;
  void exit(int code) override;

  void deliver(LoopEvent e) {
    if (e == LoopEvent::Wake) waker_->pending = false;
    if (handler_) handler_(e);
  }
  // Moves the clock: first delivers what was posted meanwhile, as a running
  // loop would have, then fires the timer when its time has come.
  void advance(Millis by);

  std::optional<TimePoint> wakeup;
  std::optional<int> exit_code;

 private:
  std::shared_ptr<FakeWaker> waker_ = std::make_shared<FakeWaker>();
  TimePoint now_ = TimePoint{} + std::chrono::hours(1000);
  std::function<void(LoopEvent)> handler_;
};

class FakeWindow final : public Window {
 public:
  explicit FakeWindow(WindowSpec s) : options(std::move(s)), size(options.size) {}
  Size client_size() const override { return size; }
  double scale() const override { return scale_factor; }
  bool minimised() const override { return is_minimised; }
  bool active() const override { return is_active; }
  void show() override { visible = true; }
  void hide() override { visible = false; }
  void present() override { is_minimised = false; ++presents; }
  void set_fullscreen(bool on) override { fullscreen = on; }
  void set_title(const std::string& t) override { options.title = t; }
  void apply_look(bool dark, Rgb frame, Rgb caption) override {
    options.dark = dark; options.frame = frame; options.caption_text = caption;
  }
  bool exclude_from_capture(bool on) override {
    if (on && !capture_exclusion) return false;
    excluded = on;
    return true;
  }
  bool can_exclude_from_capture() const override { return capture_exclusion; }
  bool capture_exclusion = false;  // whether this "system" can
  bool excluded = false;

  WindowSpec options;
  Size size;
  double scale_factor = 1;
  bool is_minimised = false, is_active = true, visible = true, fullscreen = false;
  int presents = 0;
};

class FakeWebContext;

class FakeView final : public View {
 public:
  explicit FakeView(ViewSpec s) : options(std::move(s)), rect(options.bounds), visible(options.visible) {}
  ~FakeView() override;
  void load_url(const std::string& u) override { loads.push_back(u); current_url = u; }
  void load_html(const std::string& h, const std::string& base) override { html = h; base_url = base; }
  void set_bounds(const Rect& r) override { rect = r; }
  Rect bounds() const override { return rect; }
  void set_visible(bool on) override { visible = on; behind = false; }
  void set_visible_behind() override { visible = true; behind = true; }
  bool behind = false;
  void set_background(Rgb c) override { options.background = c; }
  void eval(const std::string& s) override { scripts.push_back(s); }
  void eval_login(const std::string& s) override { login_scripts.push_back(s); }
  std::vector<std::string> login_scripts;
  std::string url() const override { return current_url; }
  void focus() override { ++focused; }
  void clear_browser_cache() override { ++cache_clears; }
  void set_memory_low(bool low) override { memory_low = low; }
  void go_back() override { actions.push_back("back"); }
  void go_forward() override { actions.push_back("forward"); }
  void reload() override { actions.push_back("reload"); }
  void stop() override { actions.push_back("stop"); }
  void toggle_devtools() override { devtools_shown = !devtools_shown; }
  void find(const std::string& text, int step) override { finds.emplace_back(text, step); }
  void find_finish() override { actions.push_back("find_finish"); }
  void set_zoom(double level) override { zoom = level; }
  void print() override { actions.push_back("print"); }
  std::string session_state() const override { return session; }
  bool restore_session_state(const std::string& state) override {
    session = restored = state;
    return !state.empty();
  }
  void show_error_page(const std::string& h, const std::string& u) override {
    error_pages.push_back({h, u});
    current_url = u;
  }
  void allow_certificate(const std::string& u) override { allowed_certificates.push_back(u); }

  ViewSpec options;
  Rect rect;
  bool visible;
  std::string html, base_url, current_url;
  std::vector<std::string> loads, scripts;
  int focused = 0, cache_clears = 0;
  bool memory_low = false;
  // Calls to the navigation, find and print methods, in order.
  std::vector<std::string> actions;
  std::vector<std::pair<std::string, int>> finds;
  bool devtools_shown = false;
  double zoom = 1.0;
  std::string session, restored;
  class FakeWebContext* owner = nullptr;
  std::vector<std::pair<std::string, std::string>> error_pages;  // html, url
  std::vector<std::string> allowed_certificates;
};

// An engine download the test drives: it sets the status and tells the
// core with finish() or change().
class FakeDownload final : public EngineDownload {
 public:
  explicit FakeDownload(std::string u) : address(std::move(u)) {}
  std::string url() const override { return address; }
  EngineDownloadStatus status() const override { return st; }
  bool set_destination(const std::filesystem::path& p) override {
    destinations.push_back(p);
    if (refuse_destination) return false;
    st.path = p;
    return true;
  }
  void cancel() override { ++cancels; }
  void on_change(std::function<void()> f) override { changed = std::move(f); }
  bool private_session() const override { return ghost; }
  bool ghost = false;
  // Ends it as the engine would.
  void finish(EngineDownloadStatus::State state, int reason = 0) {
    st.state = state;
    st.reason = reason;
    if (changed) changed();
  }
  std::string address;
  EngineDownloadStatus st;
  std::vector<std::filesystem::path> destinations;
  bool refuse_destination = false;
  int cancels = 0;
  std::function<void()> changed;
};

// Records what the core asks; `refuse` makes add fail with its text.
class FakeExtensionHost final : public ExtensionHost {
 public:
  Result<std::string> add(const ExtensionLoad& load) override {
    adds.push_back(load);
    if (refuse) return fail(*refuse);
    loaded[load.id] = load.enabled;
    return load.id;
  }
  void enable(const std::string& id, bool on) override {
    enables.emplace_back(id, on);
    if (loaded.contains(id)) loaded[id] = on;
  }
  void remove(const std::string& id) override {
    removes.push_back(id);
    loaded.erase(id);
  }
  std::optional<unsigned> tab_id(View&) override { return page_tab_id; }
  void set_tabs(ExtensionTabs* list) override { tabs = list; }
  void tabs_changed() override { ++tab_changes; }
  void set_downloads(ExtensionDownloads* list) override { downloads = list; }
  void downloads_changed() override { ++download_changes; }
  ExtensionDownloads* downloads = nullptr;  // the core's download list, as the host reads it
  int download_changes = 0;
  void action_clicked(const std::string& id) override { clicks.push_back(id); }
  void grant_active_tab(const std::string& id) override { grants.push_back(id); }
  std::vector<std::string> grants;  // the popups opened from a button (activeTab)
  void command(const std::string& id, const std::string& name) override { commands.emplace_back(id, name); }
  std::vector<std::pair<std::string, std::string>> commands;
  ExtensionTabs* tabs = nullptr;  // the core's tab list, as the host reads it
  int tab_changes = 0;
  std::vector<std::string> clicks;
  void hold_backgrounds(bool on) override { held = on; }
  void set_open_options(std::function<void(const std::string&)> open) override { open_options = std::move(open); }
  std::function<void(const std::string&)> open_options;  // what an extension's openOptionsPage calls
  std::vector<std::string> rule_notes(const std::string& id) override {
    auto it = notes.find(id);
    return it == notes.end() ? std::vector<std::string>{} : it->second;
  }
  std::map<std::string, std::vector<std::string>> notes;  // rule_notes by id
  std::vector<ExtensionLoad> adds;
  bool held = false;
  std::vector<std::pair<std::string, bool>> enables;
  std::vector<std::string> removes;
  std::map<std::string, bool> loaded;  // id → enabled
  std::optional<std::string> refuse;
  std::optional<unsigned> page_tab_id;  // what every page view is known by
};

class FakeWebContext final : public WebContext {
 public:
  ExtensionHost& extensions() override { return extension_host; }
  FakeExtensionHost extension_host;
  Result<std::unique_ptr<View>> create_view(ViewSpec options) override;
  std::string media_base_url() const override { return media_base; }
  void set_download_handlers(DownloadHandlers h) override { downloads = std::move(h); }
  bool has_reputation_check() const override { return reputation_available; }
  void set_reputation_check(bool on) override { reputation_checks.push_back(on); }
  bool reputation_available = false;
  std::vector<bool> reputation_checks;
  // Site data as a set of names. Questions are answered at once, or, with
  // hold_site_data, wait in `site_asks` until the test answers them
  // (answer_site_data), as the engine answers later.
  void list_site_data(std::function<void(std::optional<std::vector<std::string>>)> done) override;
  void remove_site_data(const std::vector<std::string>& names, std::function<void(bool ok)> done) override;
  // Answers the waiting questions in order; a removal fails while
  // fail_removal is set. Returns how many were answered.
  std::size_t answer_site_data();
  std::set<std::string> site_data;
  bool fail_listing = false, fail_removal = false, hold_site_data = false;
  std::vector<std::function<void()>> site_asks;
  std::vector<std::vector<std::string>> removals;  // each removal asked, its names
  int listings = 0;                                // listings asked
  std::string media_base;
  DownloadHandlers downloads;
  // Every view made so far that still exists, in creation order.
  std::vector<FakeView*> views;
  std::optional<std::string> fail_next;  // the next create_view fails with this
  SchemeHandler serve;
};

class FakeSystem final : public System {
 public:
  std::optional<std::filesystem::path> exe_path() const override { return exe; }
  std::optional<std::string> env(const std::string& name) const override;
  std::filesystem::path download_dir() const override { return downloads_folder; }
  std::filesystem::path downloads_folder = "/home/test/Downloads";
  void open_with_default(const std::filesystem::path& f) override { opened.push_back(f); }
  void show_in_folder(const std::filesystem::path& f) override { shown_in_folder.push_back(f); }
  std::vector<std::filesystem::path> shown_in_folder;
  void spawn(const std::filesystem::path& e, const std::vector<std::string>& args) override {
    spawned.push_back({e, args});
  }
  void copy_text(const std::string& text) override { clipboard = text; secret_copied = false; }
  void copy_secret(std::string_view text) override { clipboard = text; secret_copied = true; }
  void choose_file(const FileDialog& d,
                   std::function<void(std::optional<std::filesystem::path>)> done) override {
    dialogs.push_back(d);
    pending_choice = std::move(done);
  }
  // Answers the open dialog as the user would.
  void answer_dialog(std::optional<std::filesystem::path> file) {
    auto done = std::move(pending_choice);
    pending_choice = nullptr;
    if (done) done(std::move(file));
  }
  std::vector<FileDialog> dialogs;
  std::function<void(std::optional<std::filesystem::path>)> pending_choice;
  void clear_copied_secret() override {
    if (secret_copied) clipboard.clear();
    secret_copied = false;
  }
  void set_engine_language(const std::string& code) override { engine_language = code; }
  std::string engine_language;
  // Launches are recorded; those whose target is in `refuse` fail.
  bool launch(LaunchWay way, const std::string& target) override {
    launched.push_back({way, target});
    return !refuse.contains(target);
  }
  bool has_scheme_handler(const std::string& scheme) const override { return schemes.contains(scheme); }
  // Every tool runs and succeeds (it may be called from a worker).
  bool run_and_wait(const std::string&, const std::vector<std::string>&) override { return true; }
  // The default handler of each type, as the desktop keeps it; a type in
  // `locked` cannot be changed.
  bool is_default_handler(const std::string& id, const std::vector<std::string>& types) override {
    for (const auto& t : types)
      if (!default_handlers.contains(t) || default_handlers[t] != id) return false;
    return true;
  }
  bool set_default_handler(const std::string& id, const std::vector<std::string>& types) override {
    bool ok = true;
    for (const auto& t : types) {
      if (locked_types.contains(t)) ok = false;
      else default_handlers[t] = id;
    }
    return ok;
  }
  std::map<std::string, std::string> default_handlers;
  std::set<std::string> locked_types;
  std::optional<std::string> file_icon_png(const std::filesystem::path& file, int size) override {
    icon_asks.push_back({file, size});
    auto it = icons.find(file.string());
    if (it == icons.end()) return std::nullopt;
    return it->second;
  }
  void release_free_memory() override { ++memory_releases; }
  int memory_releases = 0;
  std::vector<std::pair<LaunchWay, std::string>> launched;
  std::set<std::string> refuse;
  std::set<std::string> schemes;                // schemes with a handler
  std::map<std::string, std::string> icons;     // file → PNG bytes
  std::vector<std::pair<std::filesystem::path, int>> icon_asks;

  std::optional<std::filesystem::path> exe;
  std::map<std::string, std::string> vars;
  std::vector<std::filesystem::path> opened;
  std::string clipboard;
  bool secret_copied = false;
  std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> spawned;
};

// A key store that keeps the wrap key in memory.
class FakeSecretStore final : public SecretStore {
 public:
  WrapKeyStatus wrap_key(std::span<std::uint8_t, 32> out, bool create) override {
    if (!key) {
      if (!create) return WrapKeyStatus::Missing;
      key.emplace();
      for (std::size_t i = 0; i < key->size(); ++i) (*key)[i] = static_cast<std::uint8_t>(0x5A ^ i);
      std::copy(key->begin(), key->end(), out.begin());
      return WrapKeyStatus::Created;
    }
    std::copy(key->begin(), key->end(), out.begin());
    return WrapKeyStatus::Found;
  }
  std::optional<std::array<std::uint8_t, 32>> key;
};

class FakePlatform final : public Platform {
 public:
  EventLoop& loop() override { return fake_loop; }
  System& system() override { return fake_system; }
  Result<std::unique_ptr<Window>> create_window(const WindowSpec& options) override;
  Result<std::unique_ptr<WebContext>> create_web_context(const std::filesystem::path& web_dir,
                                                          SchemeHandler serve) override;
  std::unique_ptr<InstanceChannel> instance_channel(const std::string& name,
                                                   const std::filesystem::path& data_dir) override;
  SecretStore* secret_store() override { return store_available ? &fake_store : nullptr; }
  // Off unless a test asks for it: the worker is a real thread.
  std::unique_ptr<SoundServer> sound_server() override {
    return sound_available ? std::make_unique<FakeSoundServer>(sound) : nullptr;
  }

  FakeLoop fake_loop;
  FakeSystem fake_system;
  FakeSecretStore fake_store;
  bool store_available = true;
  std::shared_ptr<FakeSound> sound = std::make_shared<FakeSound>();
  bool sound_available = false;
  FakeWindow* window = nullptr;        // owned by the core
  FakeWebContext* web = nullptr;       // owned by the core
  // Prepares the context before the core uses it (what the engine holds).
  std::function<void(FakeWebContext&)> on_web_context;
  std::filesystem::path web_dir;
  std::vector<std::string> channel_names;
  std::optional<std::string> window_error, web_error;
};

}  // namespace vesk::fake
