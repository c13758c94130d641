#pragma once
// A window and a web context of the GTK backend, for tests under Xvfb.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "main/server/serve.h"
#include "platform/gtk/gtk_platform.h"
#include "util/json.h"

namespace vesk::testing {

namespace fs = std::filesystem;

// Spins the GLib loop until done() or the time-out.
inline bool spin_until(const std::function<bool()>& done, int timeout_ms = 15000) {
  auto end = Clock::now() + Millis(timeout_ms);
  while (!done() && Clock::now() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  // Asks once more after the loop, so a condition met in the last turn still counts. A condition
  // that is never true makes this a plain wait of timeout_ms.
  return done();
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vesk-engine-" + std::to_string(::getpid()));
    fs::create_directories(root / "web");
    cache = std::make_shared<PageCache>();
    auto w = platform.create_window({"vesk", {1000, 700}, {640, 420}, true, {}, {255, 255, 255}});
    ASSERT_TRUE(w);
    window = std::move(*w);
    open_context();
  }
  // The web context on the test's data folder; again after a reset, it is
  // the browser started anew on the same data.
  void open_context() {
    PageCachePtr c = cache;
    auto web = platform.create_web_context(root / "web",
                                           [c](const SchemeRequest& r) { return serve(*c, r); });
    ASSERT_TRUE(web);
    context = std::move(*web);
  }
  void TearDown() override {
    views.clear();
    context.reset();
    window.reset();
    // The engine's network process may still be writing its caches and
    // cookies into the folder as it ends, after the context has gone.
    std::error_code ec;
    for (int i = 0; i < 50 && (fs::remove_all(root, ec), ec); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(ec) << "the test's folder could not be removed: " << ec.message();
  }
  View* make_view(ViewKind kind, ViewHandlers h, std::string init_script = "") {
    ViewSpec options;
    options.kind = kind;
    options.init_script = std::move(init_script);
    options.handlers = std::move(h);
    return add_view(std::move(options));
  }
  // A view made as `options` say, shown at the test's size and kept to the
  // end of the test; null when the engine refused it.
  View* add_view(ViewSpec options) {
    options.visible = true;
    options.bounds = {0, 0, 400, 300};
    auto v = context->create_view(std::move(options));
    EXPECT_TRUE(v);
    if (!v) return nullptr;
    views.push_back(std::move(*v));
    return views.back().get();
  }
  // A web page in a view of its own, loaded (or null at the time limit).
  View* load_page(const std::string& url, int timeout_ms = 15000) {
    auto loads = std::make_shared<int>(0);  // the view outlives this call
    View* v = make_view(ViewKind::Content, {.on_navigation = [](const std::string&) { return true; },
                                            .on_load = [loads](bool started, std::string) { *loads += !started; }});
    v->load_url(url);
    return spin_until([&] { return *loads > 0; }, timeout_ms) ? v : nullptr;
  }
  // Extension `id` from folder `name` of the test data, enabled, in English,
  // its storage in the test's folder.
  void add_extension(const std::string& id, const std::string& name) {
    add_extension_at(id, fs::path(VESK_TEST_DATA) / "extensions" / name);
  }
  // The same from the folder `dir`.
  void add_extension_at(const std::string& id, const fs::path& dir) {
    auto added = context->extensions().add(ExtensionLoad{
        .id = id, .dir = dir, .enabled = true, .storage_file = root / "storage" / (id + ".json"), .language = "en"});
    ASSERT_TRUE(added) << added.error();
  }
  // One of extension `id`'s pages ("test.html?step") in a view of its own,
  // open to the end of the test: its title as it goes.
  std::shared_ptr<std::string> open_extension_page(const std::string& id, const std::string& page) {
    auto title = std::make_shared<std::string>();
    ViewSpec options;
    options.kind = ViewKind::Popup;
    options.extension = id;
    options.handlers.on_title = [title](std::string t) { *title = std::move(t); };
    if (View* v = add_view(std::move(options))) v->load_url("chrome-extension://" + id + "/" + page);
    return title;
  }
  // That page's title once it starts with `prefix` (or at the time limit).
  std::string extension_page_title(const std::string& id, const std::string& page, const std::string& prefix) {
    auto title = open_extension_page(id, page);
    spin_until([&] { return title->starts_with(prefix); }, 20000);
    return *title;
  }

  fs::path root;
  gtk::GtkPlatform platform;
  std::unique_ptr<Window> window;
  std::unique_ptr<WebContext> context;
  PageCachePtr cache;
  std::vector<std::unique_ptr<View>> views;
};


}  // namespace vesk::testing
