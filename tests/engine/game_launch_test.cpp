// Starting games through GIO and drawing their icons with GTK: programs run
// in their own folder without a shell, desktop entries start what they say,
// and an entry's icon comes back as a 64-pixel PNG.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/gtk/gtk_system.h"
#include "util/files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

bool wait_for_file(const fs::path& p) {
  for (int i = 0; i < 500 && !fs::exists(p); ++i) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(10000);
  }
  return fs::exists(p);
}

class GameLaunch : public ::testing::Test {
 protected:
  void SetUp() override {
    // A name with a space and a quote: it must reach the program as one argument.
    root = fs::temp_directory_path() / ("vesk-games \"" + std::to_string(::getpid()) + "\"");
    fs::create_directories(root / "jeu");
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path script(const std::string& name, const std::string& marker) {
    fs::path p = root / "jeu" / name;
    std::ofstream(p) << "#!/bin/sh\ntouch \"" << marker << "\"\n";
    fs::permissions(p, fs::perms::owner_all);
    return p;
  }
  fs::path root;
  gtk::GtkSystem sys;
};

TEST_F(GameLaunch, AProgramRunsInItsOwnFolder) {
  fs::path exe = script("lance-moi", "lance");  // a relative marker: lands in the working folder
  ASSERT_TRUE(sys.launch(LaunchWay::Executable, exe.string()));
  EXPECT_TRUE(wait_for_file(root / "jeu" / "lance"));
  EXPECT_FALSE(sys.launch(LaunchWay::Executable, (root / "absent").string()));
}

TEST_F(GameLaunch, ADesktopEntryStartsItsExec) {
  // The entry's own quoting is the entry's business: a plain path here.
  fs::path plain = fs::temp_directory_path() / ("vesk-entry-" + std::to_string(::getpid()));
  fs::create_directories(plain);
  fs::path marker = plain / "par-entree";
  fs::path exe = plain / "via-entree";
  std::ofstream(exe) << "#!/bin/sh\ntouch " << marker.string() << "\n";
  fs::permissions(exe, fs::perms::owner_all);
  fs::path entry = plain / "jeu.desktop";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Jeu\nExec=" << exe.string() << "\n";
  ASSERT_TRUE(sys.launch(LaunchWay::DesktopEntry, entry.string()));
  EXPECT_TRUE(wait_for_file(marker));
  EXPECT_FALSE(sys.launch(LaunchWay::DesktopEntry, (root / "absent.desktop").string()));
  fs::remove_all(plain);
}

TEST_F(GameLaunch, AnUnknownSchemeHasNoHandler) {
  EXPECT_FALSE(sys.has_scheme_handler("vesk-aucun-jeu"));
  EXPECT_FALSE(sys.launch(LaunchWay::Uri, "vesk-aucun-jeu://ouvrir"));
}

TEST_F(GameLaunch, AnEntrysIconComesBackAs64PixelPng) {
  GdkPixbuf* big = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 200, 200);
  gdk_pixbuf_fill(big, 0x22aa66ff);
  fs::path png = root / "icone.png";
  ASSERT_TRUE(gdk_pixbuf_save(big, png.c_str(), "png", nullptr, nullptr));
  g_object_unref(big);
  fs::path entry = root / "jeu.desktop";
  std::ofstream(entry) << "[Desktop Entry]\nType=Application\nName=Jeu\nExec=true\nIcon=" << png.string() << "\n";

  auto bytes = sys.file_icon_png(entry, 64);
  ASSERT_TRUE(bytes);
  ASSERT_GT(bytes->size(), 8u);
  EXPECT_EQ(bytes->substr(1, 3), "PNG");
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  GdkPixbuf* drawn = gdk_pixbuf_loader_get_pixbuf(loader);
  EXPECT_EQ(gdk_pixbuf_get_width(drawn), 64);
  EXPECT_EQ(gdk_pixbuf_get_height(drawn), 64);
  g_object_unref(loader);

  std::ofstream(root / "sans-icone.desktop") << "[Desktop Entry]\nType=Application\nName=Rien\nExec=true\n";
  EXPECT_FALSE(sys.file_icon_png(root / "sans-icone.desktop", 64));
  EXPECT_FALSE(sys.file_icon_png(root / "absent.desktop", 64));
}

}  // namespace
}  // namespace vesk
