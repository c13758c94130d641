// The direct downloader: a 1 GiB file from a loopback server written to the
// disk, beside `curl -o` fetching the same file in the same run, taking
// turns (the throughput to keep: at least 0.9× curl's, the "ratio"). ProgressEvent times the UI
// thread's share of one progress report of a running direct download with
// the panel open (the list updated, the bar and panel snapshots pushed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <filesystem>

#include "common/loopback_server.h"
#include "downloads/direct_fetch.h"
#include "downloads/free_path.h"
#include "main/app/loop.h"
#include "main/downloads/download_items.h"
#include "main/ipc/dispatch.h"
#include "main/startup/run_browser.h"
#include "platform/fake/fake_platform.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kSize = std::uint64_t(1) << 30;

test::LoopbackServer& server() {
  static test::LoopbackServer s([](const test::SeenRequest&) {
    test::Reply r;
    r.filler = kSize;
    return r;
  });
  return s;
}

fs::path folder() {
  static fs::path p = [] {
    fs::path dir = fs::temp_directory_path() / ("vesk-bench-dl-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
  }();
  return p;
}

// One 1 GiB download by the direct downloader, in seconds; nothing when it failed.
std::optional<double> direct_once() {
  std::atomic<bool> cancel{false};
  fs::remove_all(folder());
  fs::create_directories(folder());
  auto target = reserve_download_path(folder(), "big.bin");
  auto part = reserve_part_path(*target);
  auto start = std::chrono::steady_clock::now();
  auto n = direct_download({server().origin() + "/big.bin", *target, *part, false}, DirectLimits{}, cancel, {});
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!n || *n != kSize) return std::nullopt;
  return took.count();
}

// The same file fetched by `curl -o`.
std::optional<double> curl_once() {
  fs::remove_all(folder());
  fs::create_directories(folder());
  const std::string cmd = "curl -s -o '" + (folder() / "curl.bin").string() + "' " + server().origin() + "/big.bin";
  auto start = std::chrono::steady_clock::now();
  if (std::system(cmd.c_str()) != 0) return std::nullopt;
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// The two take turns, each going first in every other round, so that the
// state the disk's cache is left in (which moves a run by a quarter) falls on
// both alike. Counters: each one's throughput over all rounds, and the ratio.
void DirectBesideCurl1GiB(benchmark::State& st) {
  double direct = 0, curl = 0;
  bool direct_first = true;
  for (auto _ : st) {
    std::optional<double> a, b;
    if (direct_first) a = direct_once(), b = curl_once();
    else b = curl_once(), a = direct_once();
    direct_first = !direct_first;
    if (!a || !b) {
      st.SkipWithError(!a ? "the direct download failed" : "curl failed");
      break;
    }
    direct += *a;
    curl += *b;
  }
  const double rounds = static_cast<double>(st.iterations());
  const double mib = static_cast<double>(kSize) / (1 << 20);
  fs::remove_all(folder());  // two gigabytes are not left in the temporary folder
  st.counters["direct_MiB_s"] = direct > 0 ? mib * rounds / direct : 0;
  st.counters["curl_MiB_s"] = curl > 0 ? mib * rounds / curl : 0;
  st.counters["ratio"] = direct > 0 ? curl / direct : 0;
}

void ProgressEvent(benchmark::State& st) {
  auto root = fs::temp_directory_path() / ("vesk-bench-dlui-" + std::to_string(::getpid()));
  fs::create_directories(root);
  fake::FakePlatform platform;
  auto state = std::move(*start_browser(platform, data_dir_at(root), std::nullopt, nullptr));
  run_loop(*state);
  platform.fake_loop.deliver(LoopEvent::Wake);
  std::string open_panel = R"({"cmd":"panel","open":true,"page":"dl"})";
  dispatch_command(*state, open_panel);
  // A list of 20 downloads, one of them running directly.
  for (std::uint32_t id = 1; id <= 20; ++id) {
    DownloadItem& item = add_item(*state, id, "https://files.example/f" + std::to_string(id) + ".zip",
                                  root / ("f" + std::to_string(id) + ".zip"));
    item.state = id == 20 ? 0 : 1;
  }
  auto handle = std::make_shared<DirectHandle>();
  handle->run = 7;
  find_item(*state, 20)->direct = handle;
  std::uint64_t received = 0;
  for (auto _ : st) {
    received += 262144;
    state->proxy->post(DirectProgress{20, 7, received, kSize});
    platform.fake_loop.deliver(LoopEvent::Wake);
  }
  state.reset();
  fs::remove_all(root);
}

BENCHMARK(DirectBesideCurl1GiB)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(ProgressEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vesk
