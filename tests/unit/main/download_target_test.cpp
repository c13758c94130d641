// Names and places of downloaded files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "main/downloads/download_target.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(DownloadTarget, NamesAreOnePlainFileName) {
  struct Case { const char* url; const char* suggested; const char* name; };
  const Case cases[] = {
      {"https://a.org/x/setup.exe", "", "setup.exe"},
      {"https://a.org/x/setup.exe", "Rapport final.pdf", "Rapport final.pdf"},
      {"https://a.org/get?id=3#top", "", "get"},
      {"https://a.org/x/mon%20fichier.zip?x=1", "", "mon fichier.zip"},
      {"https://a.org/", "", "fichier"},
      {"https://a.org/a:b", "", "fichier"},
      // The site's name never leaves the folder or hides itself.
      {"https://a.org/", "../../.bashrc", "bashrc"},
      {"https://a.org/", "/etc/passwd", "passwd"},
      {"https://a.org/", "..\\..\\win.ini", "win.ini"},
      {"https://a.org/", "..", "fichier"},
      {"https://a.org/x/%2e%2e%2fsecret", "", "secret"},
      {"https://a.org/", "a\nb\x01" "c.txt", "abc.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(download_file_name(c.url, c.suggested), c.name) << c.url << " " << c.suggested;
  std::string long_name = std::string(300, 'a') + ".tar.gz";
  std::string cut = download_file_name("https://a.org/", long_name);
  EXPECT_LE(cut.size(), 200u);
  EXPECT_TRUE(cut.ends_with(".gz")) << cut;
}

TEST(DownloadTarget, TakenNamesGetTheNextFreeNumber) {
  fs::path dir = fs::temp_directory_path() / ("vesk-dl-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto take = [&](const std::string& name) {
    auto p = free_download_path(dir, name);
    EXPECT_TRUE(p.has_value()) << name;
    std::ofstream(*p) << "x";
    return p->filename().string();
  };
  EXPECT_EQ(take("report.pdf"), "report.pdf");
  EXPECT_EQ(take("report.pdf"), "report (1).pdf");
  EXPECT_EQ(take("report.pdf"), "report (2).pdf");
  EXPECT_EQ(take("LISEZMOI"), "LISEZMOI");
  EXPECT_EQ(take("LISEZMOI"), "LISEZMOI (1)");
  // A dangling link counts as taken: the download never writes through it.
  fs::create_symlink(dir / "nowhere", dir / "lien.txt");
  EXPECT_EQ(take("lien.txt"), "lien (1).txt");
  for (int n = 1; n <= 999; ++n) std::ofstream(dir / ("full (" + std::to_string(n) + ").bin")) << "x";
  std::ofstream(dir / "full.bin") << "x";
  EXPECT_FALSE(free_download_path(dir, "full.bin").has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk
