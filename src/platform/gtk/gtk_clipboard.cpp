// The clipboard (GdkClipboard, UI thread only).
#include <gtk/gtk.h>

#include "platform/gtk/gtk_system.h"

namespace vesk::gtk {

void GtkSystem::copy_text(const std::string& text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  gdk_clipboard_set_text(gdk_display_get_clipboard(display), text.c_str());
}

void GtkSystem::copy_secret(std::string_view text) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  // The text itself, and the hint that KDE's and other clipboard managers
  // read to keep a password out of their history.
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  static const char kHint[] = "secret";
  GBytes* hint = g_bytes_new_static(kHint, sizeof kHint - 1);
  GdkContentProvider* parts[] = {
      gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", bytes),
      gdk_content_provider_new_for_bytes("text/plain", bytes),
      gdk_content_provider_new_for_bytes("UTF8_STRING", bytes),
      gdk_content_provider_new_for_bytes("x-kde-passwordManagerHint", hint),
  };
  GdkContentProvider* all = gdk_content_provider_new_union(parts, 4);
  g_bytes_unref(bytes);
  g_bytes_unref(hint);
  gdk_clipboard_set_content(gdk_display_get_clipboard(display), all);
  if (secret_content_) g_object_unref(secret_content_);
  secret_content_ = all;  // the clipboard holds its own reference
}

void GtkSystem::clear_copied_secret() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !secret_content_) return;
  GdkClipboard* cb = gdk_display_get_clipboard(display);
  // Only while the clipboard still holds the password we put there: what
  // the user copied since is theirs.
  if (gdk_clipboard_get_content(cb) == secret_content_) gdk_clipboard_set_content(cb, nullptr);
  g_object_unref(secret_content_);
  secret_content_ = nullptr;
}

}  // namespace vesk::gtk
