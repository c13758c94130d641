// Core costs of the tab machinery on the fake backend: the snapshot pushes
// that follow every tab event, and opening a tab (spare taken or not).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "main/app/loop.h"
#include "main/startup/run_browser.h"
#include "main/state/snapshots.h"
#include "main/tabs/tabs.h"
#include "platform/fake/fake_platform.h"

namespace vesk {
namespace {

// Starts a browser on the fake platform, with its data in a temporary folder, and takes both down
// again at the end. Each benchmark function builds its own before its loop, so start-up isn't
// timed, then calls the tab functions directly on the state.
struct Browser {
  Browser() {
    root = std::filesystem::temp_directory_path() / ("vesk-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    state = std::move(*start_browser(platform, data_dir_at(root), "https://a.example/", nullptr));
    run_loop(*state);
  }
  ~Browser() {
    state.reset();
    std::filesystem::remove_all(root);
  }
  std::filesystem::path root;
  // Declared before state, which is started on it, so it is destroyed after it.
  fake::FakePlatform platform;
  std::unique_ptr<AppState> state;
};

void RefreshStates100Tabs(benchmark::State& st) {
  Browser b;
  // 99 tabs on top of the one start page.
  for (int i = 0; i < 99; ++i)
    open_url(*b.state, "https://site" + std::to_string(i) + ".example/page?x=" + std::to_string(i), false);
  for (auto _ : st) refresh_states(*b.state);
}
BENCHMARK(RefreshStates100Tabs);

void NewTab(benchmark::State& st) {
  Browser b;
  const bool spare = st.range(0) != 0;
  for (auto _ : st) {
    st.PauseTiming();
    // Keeps the list bounded so the cost doesn't grow with the iteration count: at 21 tabs the ten
    // oldest in the list go, leaving 11.
    if (b.state->tabs.list.size() > 20) b.state->tabs.list.erase(b.state->tabs.list.begin(), b.state->tabs.list.begin() + 10);
    // Done before each key press, so every pass starts from the state its argument asks for.
    if (spare) create_spare_tab(*b.state);
    else b.state->tabs.spare_tab.reset();
    st.ResumeTiming();
    key_action(*b.state, "newtab");
  }
}
BENCHMARK(NewTab)->Arg(0)->Arg(1);

}  // namespace
}  // namespace vesk
