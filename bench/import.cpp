// Importing an export of 10 000 logins: reading the CSV, and applying it to
// an unlocked vault (the upserts and the one save).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "import/import_apply.h"
#include "import/import_read.h"
#include "import/import_text.h"
#include "vault/vault_state.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
// Builds one CSV text in memory and times three separate steps on it: decoding the raw bytes,
// reading rows into accounts, and applying those accounts to a vault. The text is made on first
// use and shared by every benchmark here. The apply step reads it once before its loop, so parsing
// stays out of that figure.
constexpr int kRows = 10000;

std::string export_csv() {
  // The fixed seed gives the same letters on each run, so timings from different runs compare like
  // with like.
  std::mt19937_64 rng(11);
  auto word = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + rng() % 26));
    return s;
  };
  std::string csv = "name,url,username,password,note\r\n";
  for (int i = 0; i < kRows; ++i) {
    std::string site = word(8) + ".fr";
    // Each row exercises the quoting rules: the password field ends in a doubled quote and a comma
    // inside quotes, so it reads back as 14 letters plus `",`, 16 characters. The note holds a
    // comma too, which must not split the field.
    csv += site + ",https://www." + site + "/login," + word(6) + "@exemple.fr,\"" + word(14) + "\"\"," +
           "\",\"une note, avec virgule\"\r\n";
  }
  return csv;
}

const std::string& csv() {
  static const std::string text = export_csv();
  return text;
}

void BM_DecodeImport10k(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(decode_import_bytes(csv()));
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * csv().size()));
}
BENCHMARK(BM_DecodeImport10k)->Unit(benchmark::kMillisecond);

void BM_ReadImport10k(benchmark::State& st) {
  for (auto _ : st) {
    ImportRead r = read_import(csv());
    // Checks the count so that a reader dropping rows can't pass for a faster one.
    if (r.accounts.size() != kRows) st.SkipWithError("rows lost");
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * csv().size()));
}
BENCHMARK(BM_ReadImport10k)->Unit(benchmark::kMillisecond);

// Into an empty unlocked vault: 10 000 new entries and one save of them all.
void BM_ImportAccounts10k(benchmark::State& st) {
  fs::path dir = fs::temp_directory_path() / ("vesk-bench-import-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const ImportRead read = read_import(csv());
  for (auto _ : st) {
    st.PauseTiming();
    // A new vault each pass makes all rows additions; with the previous one kept, the added count
    // would no longer reach kRows.
    VaultState v;
    v.path = dir / "coffre.vesk";
    v.unlocked = true;
    v.salt = fresh_salt();
    // A constant key stands in for a derived one, so no password derivation is involved.
    v.key.bytes.fill(1);
    st.ResumeTiming();
    auto counts = import_accounts(v, read, nullptr, TimePoint{}, 1);
    if (!counts || counts->added != kRows) st.SkipWithError("import failed");
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_ImportAccounts10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk
