// Ctrl+T in the real engine: from the key action to the start page painted,
// with the spare tab (its view made and loaded in advance) and without.
// Run under a display: xvfb-run -a build/bench_newtab_paint
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "gtk_spin.h"
#include <unistd.h>

#include <filesystem>

#include "main/app/loop.h"
#include "main/startup/run_browser.h"
#include "main/tabs/tabs.h"
#include "platform/gtk/gtk_platform.h"

namespace vesk {
namespace {

// Waits until the view's widget has been drawn once more (a frame after
// it became visible and its page loaded).
void wait_painted(AppState& s, Tab& t) {
  auto loaded = [&] {
    for (auto& ev : s.proxy->take_all()) handle_user_event(s, std::move(ev));
    Tab* tab = find_tab(s, t.id);
    return tab && !tab->loading;
  };
  spin_until(loaded);
  bool painted = false;
  GtkWidget* host = static_cast<gtk::GtkPlatform*>(s.platform)->host;
  gtk_widget_add_tick_callback(host, [](GtkWidget*, GdkFrameClock*, gpointer p) -> gboolean {
    *static_cast<bool*>(p) = true;
    return G_SOURCE_REMOVE;
  }, &painted, nullptr);
  spin_until([&] { return painted; });
}

void NewTabPainted(benchmark::State& st) {
  static gtk::GtkPlatform* platform = [] {
    gtk_init();
    return new gtk::GtkPlatform();
  }();
  auto root = std::filesystem::temp_directory_path() / ("vesk-paint-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "web");
  auto state = std::move(*start_browser(*platform, data_dir_at(root), "about:blank", nullptr));
  const bool spare = st.range(0) != 0;
  for (auto _ : st) {
    st.PauseTiming();
    while (state->tabs.list.size() > 3) close_tab(*state, state->tabs.list.front().id);
    state->tabs.spare_tab.reset();
    if (spare) {
      create_spare_tab(*state);
      // Give the spare its time to load, as the real one has 1.2 s.
      auto until = Clock::now() + Millis(1200);
      spin_until([&] { return Clock::now() >= until; });
      state->proxy->take_all();
    }
    st.ResumeTiming();
    key_action(*state, "newtab");
    wait_painted(*state, state->tabs.list.back());
  }
  state.reset();
  std::filesystem::remove_all(root);
}
BENCHMARK(NewTabPainted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace vesk
