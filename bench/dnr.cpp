// An extension's 30 000 blocking rules: read from its folder and translated
// into the engine's content-blocker list, then compiled by the engine's
// filter store the first time, and taken from the store when compiled
// before (what a start with an unchanged list costs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "extensions/dnr_rules.h"

namespace {

namespace fs = std::filesystem;
using vesk::Json;

// Rules of the kinds block lists hold: host anchors, paths, types, domains,
// allow exceptions, a few regular expressions.
Json make_rules(std::size_t n) {
  // Every rule is built from its index alone, with no random source, so each run measures the same
  // list.
  Json out = Json::array();
  for (std::size_t i = 0; i < n; ++i) {
    std::string k = std::to_string(i);
    Json cond;
    switch (i % 5) {
      case 0: cond = {{"urlFilter", "||ads" + k + ".example^"}}; break;
      case 1: cond = {{"urlFilter", "/banner/" + k + "/*.gif"}, {"resourceTypes", {"image"}}}; break;
      case 2: cond = {{"urlFilter", "||track" + k + ".net^"}, {"domainType", "thirdParty"},
                      {"resourceTypes", {"script", "xmlhttprequest"}}}; break;
      case 3: cond = {{"urlFilter", "/pixel" + k}, {"initiatorDomains", {"site" + k + ".org"}}}; break;
      // In each 50 rules, ten reach this branch and one of them gets a regular expression: 4 and
      // 54 do, while 9 and 14 become plain host anchors.
      default: cond = i % 50 == 4 ? Json{{"regexFilter", "^https://cdn[0-9]+\\.x" + k + "\\.com/"}}
                                  : Json{{"urlFilter", "||ok" + k + ".example/"}};
    }
    // Only the plain host anchors of the last branch are exceptions: rule 9 is "allow", rule 4
    // with its expression is "block". Of 50 rules, 9 allow and 41 block.
    std::string type = i % 5 == 4 && i % 50 != 4 ? "allow" : "block";
    // Ids start at 1, and priorities cycle through 1, 2 and 3, so neighbouring rules differ in
    // rank.
    out.push_back({{"id", i + 1}, {"priority", 1 + i % 3}, {"action", {{"type", type}}}, {"condition", cond}});
  }
  return out;
}

// The process id in the name keeps two runs at the same time from sharing a folder.
struct Folder {
  fs::path dir = fs::temp_directory_path() / ("vesk-bench-dnr-" + std::to_string(::getpid()));
  Folder() {
    fs::create_directories(dir);
    // The stream is a temporary, closed at the end of this statement, so the whole file is written
    // out before anything reads it.
    std::ofstream(dir / "rules.json") << make_rules(vesk::kDnrStaticRules).dump();
  }
  ~Folder() { fs::remove_all(dir); }
};

std::string translated() {
  // Built on the first call and kept until the program exits: later calls read the same rules.json
  // again without making the rules anew.
  static Folder folder;
  std::vector<std::string> problems;
  auto src = vesk::read_ruleset(folder.dir, {"rules", true, "rules.json"}, vesk::kDnrStaticRules, problems);
  return vesk::translate_rules({src}).json;
}

void BM_ReadAndTranslate30k(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = translated().size();
  state.counters["list_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadAndTranslate30k)->Unit(benchmark::kMillisecond)->Iterations(5);

#if __has_include(<webkit/webkit.h>)
#include <webkit/webkit.h>

// The store's calls, waited for on the main loop.
WebKitUserContentFilter* run_store(WebKitUserContentFilterStore* store, const std::string& json, bool save) {
  // The callbacks capture nothing and reach this stack variable through their user data, so the
  // function must not return before done is set.
  struct Wait {
    WebKitUserContentFilter* f = nullptr;
    bool done = false;
  } w;
  if (save) {
    // The bytes are a copy of json, and this function gives up its own reference once the save has
    // been asked for.
    GBytes* b = g_bytes_new(json.data(), json.size());
    webkit_user_content_filter_store_save(store, "bench", b, nullptr, [](GObject* s, GAsyncResult* r, gpointer p) {
      auto* wait = static_cast<Wait*>(p);
      wait->f = webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(s), r, nullptr);
      wait->done = true;
    }, &w);
    g_bytes_unref(b);
  } else {
    webkit_user_content_filter_store_load(store, "bench", nullptr, [](GObject* s, GAsyncResult* r, gpointer p) {
      auto* wait = static_cast<Wait*>(p);
      wait->f = webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(s), r, nullptr);
      wait->done = true;
    }, &w);
  }
  while (!w.done) g_main_context_iteration(nullptr, TRUE);
  // Null when the store reported a failure, otherwise a reference the caller must release.
  return w.f;
}

void BM_Compile30kFirstTime(benchmark::State& state) {
  std::string json = translated();
  fs::path dir = fs::temp_directory_path() / ("vesk-bench-store-" + std::to_string(::getpid()));
  for (auto _ : state) {
    state.PauseTiming();
    // An emptied folder before each save leaves no compiled list to reuse; clearing it and opening
    // the store stay outside the time.
    fs::remove_all(dir);
    auto* store = webkit_user_content_filter_store_new(dir.c_str());
    state.ResumeTiming();
    WebKitUserContentFilter* f = run_store(store, json, true);
    if (!f) state.SkipWithError("the engine refused the list");
    else webkit_user_content_filter_unref(f);
    g_object_unref(store);
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_Compile30kFirstTime)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Compile30kCached(benchmark::State& state) {
  std::string json = translated();
  fs::path dir = fs::temp_directory_path() / ("vesk-bench-store-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto* store = webkit_user_content_filter_store_new(dir.c_str());
  // This untimed save puts "bench" in the store, so the loop below only loads it.
  if (auto* f = run_store(store, json, true)) webkit_user_content_filter_unref(f);
  for (auto _ : state) {
    WebKitUserContentFilter* f = run_store(store, json, false);
    if (!f) state.SkipWithError("not in the store");
    else webkit_user_content_filter_unref(f);
  }
  g_object_unref(store);
  fs::remove_all(dir);
}
BENCHMARK(BM_Compile30kCached)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

}  // namespace
