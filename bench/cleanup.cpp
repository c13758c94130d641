// A clean-up pass as the UI thread runs it, on the fake backend: 1 000
// recorded origins and an engine that lists 10 000 names (cookie domains
// and hosts), every one to clear. CleanNowPass times the UI thread's share:
// the command, handing the engine's list to the planning worker, asking for
// the removal, the confirm step and the record written (the worker's time
// is left out; the removal itself runs in the engine's network process).
// PlanOnly times the worker's plan.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cleanup/cleanup_plan.h"
#include "main/app/loop.h"
#include "main/ipc/dispatch.h"
#include "main/startup/run_browser.h"
#include "platform/fake/fake_platform.h"

namespace vesk {
namespace {

constexpr int kSites = 1000;
constexpr int kNamesPerSite = 10;

std::set<std::string> recorded() {
  std::set<std::string> out;
  for (int i = 0; i < kSites; ++i) out.insert("https://site" + std::to_string(i) + ".example");
  return out;
}

std::set<std::string> held() {
  std::set<std::string> out;
  for (int i = 0; i < kSites; ++i) {
    const std::string site = "site" + std::to_string(i) + ".example";
    out.insert(site);
    out.insert("." + site);
    for (int j = 2; j < kNamesPerSite; ++j) out.insert("h" + std::to_string(j) + "." + site);
  }
  return out;
}

void CleanNowPass(benchmark::State& st) {
  auto root = std::filesystem::temp_directory_path() / ("vesk-bench-cleanup-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  fake::FakePlatform platform;
  auto state = std::move(*start_browser(platform, data_dir_at(root), std::nullopt, nullptr));
  run_loop(*state);
  platform.fake_loop.deliver(LoopEvent::Wake);
  const std::set<std::string> origins = recorded(), names = held();
  // The engine's own work (listing, removing) is left out of the time.
  platform.web->hold_site_data = true;
  auto engine = [&] {
    st.PauseTiming();
    platform.web->answer_site_data();
    while (state->workers.running() > 0) std::this_thread::yield();
    st.ResumeTiming();
  };
  // Each step's own time too, as counters (milliseconds per pass).
  double steps[4] = {};
  auto timed = [&](int i, auto&& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    steps[i] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  auto wake = [&] { platform.fake_loop.deliver(LoopEvent::Wake); };
  for (auto _ : st) {
    st.PauseTiming();
    state->cleanup.record.origins = origins;
    platform.web->site_data = names;
    st.ResumeTiming();
    std::string command = R"({"cmd":"cleannow"})";
    timed(0, [&] { dispatch_command(*state, command); });  // the engine is asked for its list
    engine();
    timed(1, wake);  // the list, handed to the planning worker
    engine();
    timed(2, wake);  // the plan: the removal asked
    engine();
    timed(3, wake);  // removed: the confirm step, the record written
  }
  const char* names_of[] = {"ask_ms", "list_ms", "remove_ms", "confirm_ms"};
  for (int i = 0; i < 4; ++i) st.counters[names_of[i]] = benchmark::Counter(steps[i] / double(st.iterations()));
  if (!state->cleanup.record.origins.empty() || !platform.web->site_data.empty()) st.SkipWithError("not cleared");
  state.reset();
  std::filesystem::remove_all(root);
}
BENCHMARK(CleanNowPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

void PlanOnly(benchmark::State& st) {
  const std::set<std::string> origins = recorded(), names = held();
  for (auto _ : st) benchmark::DoNotOptimize(plan_pass(sweep_request(PassKind::CleanNow), origins, {}, {}, names));
}
BENCHMARK(PlanOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk
