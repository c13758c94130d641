// Opening and saving a vault of 10 000 logins, beside the bare Argon2id time
// of the same costs: everything around the key derivation (reading, header,
// decryption, entry list, index) should stay far below it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "util/files.h"
#include "vault/vault_file.h"
#include "vault/vault_index.h"
#include "vault/vault_jobs.h"
#include "vault/vault_state.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 10000;
constexpr const char* kPassword = "un mot de passe maître assez long";

std::vector<Entry> many_entries() {
  std::mt19937_64 rng(7);
  auto word = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + rng() % 26));
    return s;
  };
  std::vector<Entry> v(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    v[i].id = 1'700'000'000'000'000ull + static_cast<std::uint64_t>(i);
    v[i].site = word(8) + ".fr";
    v[i].user.append(word(6) + "@exemple.fr");
    v[i].pass.append(word(16) + "\"\\é");
  }
  return v;
}

// One vault on disk for the whole program, made with the default costs.
struct Fixture {
  fs::path dir;
  VaultState state;
  std::string bytes;
  VaultHeader header;

  Fixture() {
    dir = fs::temp_directory_path() / ("vesk-bench-vault-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    state.path = dir / "coffre.vesk";
    state.salt = fresh_salt();
    auto key = derive_key(kPassword, state.salt, kDefaultCosts, nullptr);
    state.key = std::move(*key);
    state.entries = many_entries();
    state.unlocked = true;
    (void)save_vault(state, nullptr);
    bytes = read_file(state.path).value_or("");
    header = *parse_header(bytes);
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_Argon2idDefaultCosts(benchmark::State& st) {
  Salt salt = fresh_salt();
  for (auto _ : st) benchmark::DoNotOptimize(derive_key(kPassword, salt, kDefaultCosts, nullptr));
}
BENCHMARK(BM_Argon2idDefaultCosts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole unlock of the file: read, header, Argon2id, decryption, entries.
void BM_LoadVault10k(benchmark::State& st) {
  Fixture& f = fixture();
  for (auto _ : st) {
    auto v = load_vault(f.state.path, kPassword, nullptr);
    if (!v || v->entries.size() != kEntries) st.SkipWithError("load failed");
  }
}
BENCHMARK(BM_LoadVault10k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Everything of an unlock but Argon2id: read the file, check the header,
// decrypt, read the entry list, take it over and rebuild the index.
void BM_UnlockWithoutArgon2_10k(benchmark::State& st) {
  Fixture& f = fixture();
  for (auto _ : st) {
    auto file = read_file(f.state.path);
    auto h = parse_header(*file);
    auto entries = open_with_key(*file, *h, f.state.key);
    if (!entries || entries->size() != kEntries) st.SkipWithError("open failed");
    VaultIndex index;  // as at the first unlock after start-up with a stale index
    rebuild_index(index, f.dir / "bench.vesk", *entries, h->salt);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_UnlockWithoutArgon2_10k)->Unit(benchmark::kMillisecond);

// The parts of it, to see where the time goes.
void BM_DecryptAndReadEntries10k(benchmark::State& st) {
  Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(open_with_key(f.bytes, f.header, f.state.key));
}
BENCHMARK(BM_DecryptAndReadEntries10k)->Unit(benchmark::kMillisecond);

void BM_ComputeIndex10k(benchmark::State& st) {
  Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(compute_index(f.state.entries, f.state.salt));
}
BENCHMARK(BM_ComputeIndex10k)->Unit(benchmark::kMillisecond);

// A save after a change: entry list, sealing, temporary file, flush, rename,
// and the index rebuild (one entry changed, so the index file is rewritten).
void BM_SaveVault10k(benchmark::State& st) {
  Fixture& f = fixture();
  int round = 0;
  for (auto _ : st) {
    f.state.entries[0].user.wipe();
    f.state.entries[0].user.append("u" + std::to_string(++round));
    auto saved = save_vault(f.state, nullptr);
    if (!saved) st.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveVault10k)->Unit(benchmark::kMillisecond);

void BM_SealWithoutWriting10k(benchmark::State& st) {
  Fixture& f = fixture();
  for (auto _ : st) benchmark::DoNotOptimize(seal_vault_file(f.state.entries, f.state.key_material(), nullptr));
}
BENCHMARK(BM_SealWithoutWriting10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk
