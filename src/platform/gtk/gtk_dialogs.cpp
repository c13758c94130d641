// File dialogs owned by the window.
#include <gtk/gtk.h>

#include "platform/gtk/gtk_system.h"

namespace vesk::gtk {

// Returns once the chooser is shown. done runs later, with the path if the person accepts, and
// with nullopt for any other response or a file that has no local path.
void GtkSystem::choose_file(const FileDialog& dialog,
                            std::function<void(std::optional<std::filesystem::path>)> done) {
  // GTK 4.8 has no GtkFileDialog: the native chooser, shown without a nested
  // loop; its answer comes back through the callback.
  GtkFileChooserAction action = dialog.kind == DialogKind::Save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : dialog.kind == DialogKind::Folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(dialog.title.c_str(), parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  if (!dialog.folder.empty()) {
    GFile* folder = g_file_new_for_path(dialog.folder.c_str());
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder, nullptr);
    g_object_unref(folder);
  }
  // GTK 4 asks itself before a save replaces a file.
  if (dialog.kind == DialogKind::Save && !dialog.file_name.empty())
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), dialog.file_name.c_str());
  // Patterns are case-sensitive, so each extension is added as given and in capitals: "jpg" gives
  // *.jpg and *.JPG, while a file ending in .Jpg matches neither.
  for (const auto& f : dialog.filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const auto& ext : f.extensions) {
      std::string pattern = "*." + ext;
      gtk_file_filter_add_pattern(filter, pattern.c_str());
      std::string upper = "*.";
      for (char c : ext) upper += static_cast<char>(g_ascii_toupper(c));
      gtk_file_filter_add_pattern(filter, upper.c_str());
    }
    for (const auto& type : f.mime_types) gtk_file_filter_add_mime_type(filter, type.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // The chooser holds its own reference to the filter, so ours can go.
    g_object_unref(filter);
  }
  // The response comes after this method has returned, so the callback is moved to the heap; the
  // handler deletes it after calling it.
  auto* cb = new std::function<void(std::optional<std::filesystem::path>)>(std::move(done));
  g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* d, int response, gpointer p) {
    auto* callback = static_cast<std::function<void(std::optional<std::filesystem::path>)>*>(p);
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(d));
      if (file) {
        // The path is null for a file that is not on a local file system; chosen then stays empty,
        // as if the person had cancelled.
        if (char* path = g_file_get_path(file)) {
          chosen = std::filesystem::path(path);
          g_free(path);
        }
        g_object_unref(file);
      }
    }
    (*callback)(std::move(chosen));
    delete callback;
    // Drops the reference from gtk_file_chooser_native_new, which has kept the chooser alive until
    // its answer.
    g_object_unref(d);
  }), cb);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace vesk::gtk
