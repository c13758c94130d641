// A finished download opened and shown in its folder, through the desktop:
// the file manager's FileManager1 service selects the file when it is on
// the session bus; without it the folder opens in its default application,
// and "open" hands the file to the application of its type. Paths with a
// space and non-ASCII letters reach them as proper file addresses.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_apps.h"
#include "platform/gtk/gtk_system.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

std::string uri_of(const fs::path& p) {
  g_autofree char* uri = g_filename_to_uri(p.c_str(), nullptr, nullptr);
  return uri ? uri : "";
}

// What the default application was given, as paths: GIO hands a local
// file to an application as its path or as its address.
std::vector<std::string> opened() {
  std::vector<std::string> paths;
  std::ifstream in(engine_test::opened_record());
  for (std::string line; std::getline(in, line);) {
    g_autofree char* path = g_filename_from_uri(line.c_str(), nullptr, nullptr);
    paths.push_back(path ? path : line);
  }
  return paths;
}

template <class Done>
bool spin_until(Done done, int ms = 5000) {
  for (int i = 0; i < ms / 10 && !done(); ++i) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  }
  return done();
}

// A file manager of the test's own on its own bus connection: it records
// the addresses of each ShowItems call.
class FakeFileManager {
 public:
  FakeFileManager() {
    g_autofree char* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!address) return;
    connection_ = g_dbus_connection_new_for_address_sync(
        address, GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!connection_) return;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
        "<arg type='as' name='uris' direction='in'/><arg type='s' name='startup' direction='in'/>"
        "</method></interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* params,
           GDBusMethodInvocation* invocation, gpointer self) {
          if (g_strcmp0(method, "ShowItems") == 0) {
            GVariantIter* uris = nullptr;
            const char* startup = nullptr;
            g_variant_get(params, "(ass)", &uris, &startup);
            for (const char* uri = nullptr; g_variant_iter_next(uris, "&s", &uri);)
              static_cast<FakeFileManager*>(self)->shown.push_back(uri);
            g_variant_iter_free(uris);
          }
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1",
                                                      node->interfaces[0], &vtable, this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply) {
      guint32 answer = 0;
      g_variant_get(reply, "(u)", &answer);
      owns_name_ = answer == 1;  // the primary owner
      g_variant_unref(reply);
    }
  }
  ~FakeFileManager() {
    if (!connection_) return;
    if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  bool running() const { return owns_name_; }
  std::vector<std::string> shown;

 private:
  GDBusConnection* connection_ = nullptr;
  guint registration_ = 0;
  bool owns_name_ = false;
};

class FileManager : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("vesk téléchargés " + std::to_string(::getpid()));
    fs::create_directories(folder);
    file = folder / "rapport d'été.txt";
    std::ofstream(file) << "vesk\n";
    fs::remove(engine_test::opened_record());
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder, file;
  gtk::GtkSystem sys;
};

TEST_F(FileManager, TheFileManagerSelectsTheFileWhenItIsOnTheBus) {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (the test script starts one)";
  FakeFileManager manager;
  ASSERT_TRUE(manager.running());
  sys.show_in_folder(file);
  ASSERT_TRUE(spin_until([&] { return !manager.shown.empty(); }));
  EXPECT_EQ(manager.shown, std::vector<std::string>{uri_of(file)});
  // Selected by the file manager: the folder was not opened besides.
  spin_until([] { return false; }, 300);
  EXPECT_TRUE(opened().empty());
}

TEST_F(FileManager, WithoutAFileManagerTheFolderOpensAndOpenUsesTheFilesApplication) {
  sys.show_in_folder(file);
  ASSERT_TRUE(spin_until([] { return !opened().empty(); }));
  EXPECT_EQ(opened(), std::vector<std::string>{folder.string()});
  sys.open_with_default(file);
  ASSERT_TRUE(spin_until([] { return opened().size() == 2; }));
  EXPECT_EQ(opened()[1], file.string());
}

}  // namespace
}  // namespace vesk
