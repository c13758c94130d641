// The download list's rules: names, free paths with their reservation, the
// reasons shown, what is fetched again, which links are fetched directly and
// what the diagnostic log keeps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "downloads/download_log.h"
#include "downloads/file_link.h"
#include "downloads/file_name.h"
#include "downloads/free_path.h"
#include "downloads/reasons.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  fs::path path;
  TempDir() {
    static int n = 0;
    path = fs::temp_directory_path() / ("vesk-dl-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
};

void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }
std::string read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DownloadNames, AreOnePlainFileName) {
  struct Case { const char* url; const char* suggested; const char* name; };
  const Case cases[] = {
      {"https://a.org/x/setup.exe", "", "setup.exe"},
      {"https://a.org/x/setup.exe", "Rapport final.pdf", "Rapport final.pdf"},
      {"https://a.org/download.php?id=3", "", "download.php"},
      {"https://a.org/get?id=3#top", "", "get"},
      {"https://a.org/x/mon%20fichier.zip?x=1", "", "mon fichier.zip"},
      {"https://a.org/", "", "fichier"},
      {"https://a.org/a:b", "", "fichier"},
      // A name from the server never leaves the folder or hides itself.
      {"https://a.org/", "../../.bashrc", "bashrc"},
      {"https://a.org/", "/etc/passwd", "passwd"},
      {"https://a.org/", "..\\..\\win.ini", "win.ini"},
      {"https://a.org/", "..", "fichier"},
      {"https://a.org/", "...", "fichier"},
      {"https://a.org/x/%2e%2e%2fsecret", "", "secret"},
      {"https://a.org/x/%2e%2e%2f", "", "fichier"},
      {"https://a.org/", "a\nb\x01" "c.txt", "abc.txt"},
      {"https://a.org/", "trailing. . ", "trailing"},
      {"https://a.org/", "bad\xff" "byte.txt", "bad\xEF\xBF\xBD" "byte.txt"},
      // Names that systems keep for devices are not used as they are.
      {"https://a.org/", "CON", "_CON"},
      {"https://a.org/", "nul.txt", "_nul.txt"},
      {"https://a.org/", "com1.zip", "_com1.zip"},
      {"https://a.org/", "console.txt", "console.txt"},
      {"https://a.org/", "com0.txt", "com0.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(download_file_name(c.url, c.suggested), c.name) << c.url << " | " << c.suggested;
  std::string cut = download_file_name("https://a.org/", std::string(300, 'a') + ".tar.gz");
  EXPECT_LE(cut.size(), 200u);
  EXPECT_TRUE(cut.ends_with(".gz")) << cut;
  // A cut never splits a character.
  std::string accents;
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(download_file_name("https://a.org/", accents).size() % 2, 0u);
}

TEST(FreePath, TakesTheFirstFreeNumberAndReservesIt) {
  struct Case {
    std::vector<std::string> present;  // files already in the folder
    std::string name;
    std::string taken;
  };
  const std::vector<Case> cases = {
      {{}, "report.pdf", "report.pdf"},
      {{"report.pdf"}, "report.pdf", "report (1).pdf"},
      {{"report.pdf", "report (1).pdf"}, "report.pdf", "report (2).pdf"},
      {{"README"}, "README", "README (1)"},
      {{"a.tar.gz"}, "a.tar.gz", "a.tar (1).gz"},
      // Another download's ".part" holds its name too.
      {{"setup.exe.part"}, "setup.exe", "setup (1).exe"},
      {{"setup.exe", "setup (1).exe.part"}, "setup.exe", "setup (2).exe"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& f : c.present) touch(dir.path / f);
    auto p = reserve_download_path(dir.path, c.name);
    ASSERT_TRUE(p.has_value()) << c.name;
    EXPECT_EQ(p->filename().string(), c.taken);
    // The name is held by an empty file: a second download cannot take it.
    EXPECT_TRUE(fs::is_regular_file(*p));
    EXPECT_EQ(fs::file_size(*p), 0u);
    for (const auto& f : c.present) EXPECT_EQ(read(dir.path / f), "x") << f << " was written over";
  }
}

TEST(FreePath, TwoDownloadsOfOneNameNeverShareAFile) {
  TempDir dir;
  auto a = reserve_download_path(dir.path, "same.zip");
  auto b = reserve_download_path(dir.path, "same.zip");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  auto pa = reserve_part_path(*a), pa2 = reserve_part_path(*a);
  ASSERT_TRUE(pa && pa2);
  EXPECT_EQ(pa->filename(), "same.zip.part");
  EXPECT_EQ(pa2->filename(), "same.zip.1.part");
}

TEST(FreePath, GoesPast999WithoutOverwriting) {
  TempDir dir;
  touch(dir.path / "full.bin");
  for (int n = 1; n <= 999; ++n) touch(dir.path / ("full (" + std::to_string(n) + ").bin"));
  auto p = reserve_download_path(dir.path, "full.bin");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->filename(), "full (1000).bin");
  EXPECT_EQ(read(dir.path / "full.bin"), "x");
}

TEST(FreePath, AFolderThatRefusesGivesTheListsReason) {
  TempDir dir;
  EXPECT_EQ(reserve_download_path(dir.path / "gone", "a.zip").error(), "accès refusé au dossier");
  if (::geteuid() != 0) {
    fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(reserve_download_path(dir.path, "a.zip").error(), "accès refusé au dossier");
  }
}

TEST(FreePath, ALinkInTheFolderIsNeverFollowed) {
  TempDir dir;
  touch(dir.path / "outside.txt");
  fs::create_symlink(dir.path / "outside.txt", dir.path / "a.zip");
  auto p = reserve_download_path(dir.path, "a.zip");
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->filename(), "a (1).zip");
  EXPECT_EQ(read(dir.path / "outside.txt"), "x");
}

TEST(FreePath, AReleaseRemovesOnlyAnEmptyReservation) {
  TempDir dir;
  auto p = reserve_download_path(dir.path, "a.zip");
  ASSERT_TRUE(p);
  release_reservation(*p);
  EXPECT_FALSE(fs::exists(*p));
  touch(dir.path / "b.zip", "data");
  release_reservation(dir.path / "b.zip");
  EXPECT_TRUE(fs::exists(dir.path / "b.zip"));
}

TEST(Reasons, EachEngineCauseHasItsShortText) {
  struct Case { int code; const char* text; };
  const Case cases[] = {
      {1, "problème d'écriture du fichier"}, {5, "problème d'écriture du fichier"},
      {7, "problème d'écriture du fichier"}, {10, "problème d'écriture du fichier"},
      {11, "problème d'écriture du fichier"}, {2, "accès refusé au dossier"},
      {3, "disque plein"}, {4, "nom de fichier trop long"},
      {6, "bloqué par la vérification de Windows"}, {8, "bloqué par la vérification de Windows"},
      {9, "bloqué par la vérification de Windows"}, {12, "connexion perdue"},
      {16, "connexion perdue"}, {20, "refusé par le site (connexion requise ?)"},
      {22, "refusé par le site (connexion requise ?)"}, {17, "le site a refusé"},
      {19, "le site a refusé"}, {21, "le site a refusé"}, {23, "le site a refusé"},
      {25, "le site a refusé"}, {27, "vesk a été fermé"}, {29, "le moteur a planté"},
      {0, "échec"}, {26, "échec"}, {28, "échec"}, {30, "échec"}, {-1, "échec"},
  };
  for (const auto& c : cases) EXPECT_EQ(interrupt_reason_text(c.code), c.text) << c.code;
}

TEST(Reasons, OnlyTheNetworkOrTheServerIsRetried) {
  struct Case { int code; bool retried; };
  const Case cases[] = {
      {12, true}, {13, true}, {14, true}, {15, true}, {16, true}, {17, true}, {18, true},
      {19, true}, {23, true}, {24, true}, {25, true}, {29, true},
      // Blocks by a check.
      {6, false}, {8, false}, {9, false},
      // The person or the program stopped it.
      {26, false}, {27, false}, {28, false},
      // The file system refused.
      {1, false}, {2, false}, {3, false}, {4, false}, {5, false}, {7, false}, {10, false}, {11, false},
      // Logins and certificates fail the same way again.
      {20, false}, {22, false}, {21, false},
      {0, false}, {99, false},
  };
  for (const auto& c : cases) EXPECT_EQ(retry_after_interruption(c.code), c.retried) << c.code;
}

TEST(Reasons, HttpStatusTexts) {
  EXPECT_EQ(http_status_text(401), "refusé par le site (connexion requise ?)");
  EXPECT_EQ(http_status_text(403), "refusé par le site (connexion requise ?)");
  EXPECT_EQ(http_status_text(404), "fichier introuvable sur le site");
  EXPECT_EQ(http_status_text(500), "le site a répondu 500");
}

TEST(FileLinks, InstallersAndArchivesOnly) {
  struct Case { const char* url; bool link; };
  const Case cases[] = {
      {"https://x.org/Setup.EXE?download=1#top", true},
      {"https://x.org/a/B.ZIP?x=1", true},
      {"http://x.org/a.tar.gz", true},
      {"https://x.org/a.torrent", true},
      {"https://x.org/a.appx#f", true},
      {"https://x.org/exe?file=a.zip", false},
      {"https://x.org/page.html", false},
      {"https://x.org/a.zip/", false},
      {"ftp://x.org/a.zip", false},
      {"file:///home/a.zip", false},
      {"javascript:a.zip", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_file_link(c.url), c.link) << c.url;
}

TEST(DownloadLog, AddressesLoseCredentialsAndQueries) {
  struct Case { const char* url; const char* logged; };
  const Case cases[] = {
      {"https://user:secret@files.org/a/b.zip?token=abc#x", "https://files.org/a/b.zip"},
      {"http://me@files.org:8080/x", "http://files.org:8080/x"},
      {"https://a:b@c@files.org/", "https://files.org/"},
      {"https://files.org", "https://files.org"},
      {"https://files.org?sig=1", "https://files.org"},
      {"https://files.org/p@th/f.zip", "https://files.org/p@th/f.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_address(c.url), c.logged) << c.url;
}

TEST(DownloadLog, KeepsTheLast80LinesWithTheirTime) {
  DownloadLog log;
  for (int i = 0; i < 85; ++i) log.add(std::chrono::milliseconds(i * 1000 + 61000), "l" + std::to_string(i));
  ASSERT_EQ(log.lines().size(), 80u);
  EXPECT_EQ(log.lines().front(), "[01:06] l5");
  EXPECT_EQ(log.lines().back(), "[02:25] l84");
  std::string text = log.text();
  EXPECT_TRUE(text.starts_with("vesk 3.0.0 — détails des téléchargements\n[01:06] l5\n"));
  EXPECT_TRUE(text.ends_with("[02:25] l84\n"));
}

}  // namespace
}  // namespace vesk
