// The direct downloader: a 1 GiB file from a loopback server written to the
// disk, beside `curl -o` fetching the same file in the same run (the
// throughput to keep: at least 0.9× curl's). ProgressEvent times the UI
// thread's share of one progress report of a running direct download with
// the panel open (the list updated, the bar and panel snapshots pushed).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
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

void DirectDownload1GiB(benchmark::State& st) {
  std::atomic<bool> cancel{false};
  for (auto _ : st) {
    st.PauseTiming();
    fs::remove_all(folder());
    fs::create_directories(folder());
    auto target = reserve_download_path(folder(), "big.bin");
    auto part = reserve_part_path(*target);
    st.ResumeTiming();
    auto n = direct_download({server().origin() + "/big.bin", *target, *part, false}, DirectLimits{}, cancel, {});
    if (!n || *n != kSize) st.SkipWithError("the download failed");
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * kSize));
}

void CurlOutput1GiB(benchmark::State& st) {
  const std::string cmd = "curl -s -o '" + (folder() / "curl.bin").string() + "' " + server().origin() + "/big.bin";
  for (auto _ : st) {
    st.PauseTiming();
    fs::remove_all(folder());
    fs::create_directories(folder());
    st.ResumeTiming();
    if (std::system(cmd.c_str()) != 0) st.SkipWithError("curl failed");
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * kSize));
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

BENCHMARK(DirectDownload1GiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CurlOutput1GiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(ProgressEvent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vesk
