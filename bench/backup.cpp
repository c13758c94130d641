// A backup and a restore of a whole data folder: a 10 000-login vault, 500
// icons and a video background, at several video sizes. The figures to read
// beside the time are the memory ones: a backup and a restore stream the
// video, so the peak memory must not grow with its size. Videos past the
// look-file limit of an archive are left out of it (the archive size shows
// it), their runs show the cost of a backup that skips them.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "backup/backup_format.h"
#include "backup/backup_names.h"
#include "backup/backup_restore.h"
#include "backup/backup_write.h"
#include "util/files.h"
#include "vault/vault_file.h"
#include "vault/vault_jobs.h"
#include "vault/vault_state.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 10000;
constexpr int kIcons = 500;
constexpr const char* kVideo = "fond-1.mp4";

std::string random_bytes(std::mt19937_64& rng, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; i += 8) {
    const std::uint64_t v = rng();
    for (std::size_t j = 0; j < 8 && i + j < n; ++j) s[i + j] = static_cast<char>(v >> (8 * j));
  }
  return s;
}

// The process's resident memory and its peak since the last reset, in KiB.
std::uint64_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  const std::string key = std::string(field) + ":";
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key)) return std::stoull(line.substr(key.size()));
  return 0;
}
// Makes the peak start again from the present resident size (Linux 4.0+).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One data folder for the whole program, the video rewritten to each size.
struct DataFolder {
  fs::path root;
  std::string settings;
  std::mt19937_64 rng{11};

  DataFolder() {
    root = fs::temp_directory_path() / ("vesk-bench-backup-" + std::to_string(std::random_device{}()));
    fs::create_directories(root / "icones");
    VaultState state;
    state.path = root / "coffre.vesk";
    state.salt = fresh_salt();
    state.key = std::move(*derive_key("un mot de passe maître assez long", state.salt, kDefaultCosts, nullptr));
    state.entries.resize(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      Entry& e = state.entries[i];
      e.id = 1'700'000'000'000'000ull + static_cast<std::uint64_t>(i);
      e.site = "site-" + std::to_string(i) + ".fr";
      e.user.append("personne" + std::to_string(i) + "@exemple.fr");
      e.pass.append("mdp-" + std::to_string(rng() % 1000000007));
    }
    state.unlocked = true;
    (void)save_vault(state, nullptr);
    for (int i = 0; i < kIcons; ++i)
      (void)write_file_atomic(root / "icones" / (std::to_string(i + 1) + ".png"), random_bytes(rng, 4096));
    settings = std::string(R"({"lang":"fr","theme":"rose","bg_image":")") + kVideo + "\"}";
    (void)write_file_atomic(root / "reglages.json", settings);
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void set_video(std::uint64_t bytes) {
    if (fs::exists(root / kVideo) && fs::file_size(root / kVideo) == bytes) return;
    std::ofstream out(root / kVideo, std::ios::binary | std::ios::trunc);
    const std::string chunk = random_bytes(rng, 1 << 20);
    for (std::uint64_t left = bytes; left > 0;) {
      const std::uint64_t n = std::min<std::uint64_t>(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
  }

  BackupJob job() const {
    BackupJob j;
    j.root = root;
    j.kind = "manuelle";
    j.settings = settings;
    j.favs = R"({"list":[]})";
    j.look_files = {kVideo};
    j.vault_file = root / "coffre.vesk";
    return j;
  }
};

DataFolder& folder() {
  static DataFolder f;
  return f;
}

void report_memory(benchmark::State& st, std::uint64_t before_kib) {
  st.counters["peak_growth_MiB"] = static_cast<double>(status_kib("VmHWM") - before_kib) / 1024.0;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  st.counters["maxrss_MiB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Argument: the video's size in MiB.
void BM_Backup(benchmark::State& st) {
  DataFolder& f = folder();
  f.set_video(static_cast<std::uint64_t>(st.range(0)) << 20);
  const BackupJob job = f.job();
  std::uint64_t now = 1'800'000'000, size = 0;
  reset_peak();
  const std::uint64_t before = status_kib("VmRSS");
  for (auto _ : st) {
    auto written = write_backup(job, now++);
    if (!written) {
      st.SkipWithError(written.error().c_str());
      return;
    }
    size = written->info.size;
    st.PauseTiming();
    fs::remove(f.root / kBackupFolder / written->info.name);
    st.ResumeTiming();
  }
  report_memory(st, before);
  st.counters["archive_MiB"] = static_cast<double>(size) / (1 << 20);
}

// Check, stage and apply: the archive copied into the data folder, then put
// in place as the next start does, the vault with it.
void BM_Restore(benchmark::State& st) {
  DataFolder& f = folder();
  f.set_video(static_cast<std::uint64_t>(st.range(0)) << 20);
  auto written = write_backup(f.job(), 1'900'000'000);
  if (!written) {
    st.SkipWithError(written.error().c_str());
    return;
  }
  const fs::path archive = f.root / kBackupFolder / written->info.name;
  reset_peak();
  const std::uint64_t before = status_kib("VmRSS");
  for (auto _ : st) {
    if (auto staged = stage_restore(f.root, archive, true); !staged) {
      st.SkipWithError(staged.error().c_str());
      return;
    }
    auto applied = apply_pending_restore(f.root);
    if (!applied || !applied->result) {
      st.SkipWithError("the restore failed");
      return;
    }
  }
  report_memory(st, before);
  st.counters["archive_MiB"] = static_cast<double>(written->info.size) / (1 << 20);
  fs::remove(archive);
}

// 10 and 40 MiB videos go into the archive (40 MiB is the most one takes);
// 50 and 200 MiB ones are left out.
BENCHMARK(BM_Backup)->Arg(10)->Arg(40)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Restore)->Arg(10)->Arg(40)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
}  // namespace vesk
