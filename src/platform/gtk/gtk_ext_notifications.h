#pragma once
// One extension's notifications as desktop notifications (GNotification
// through the program's GApplication): title and message as plain text,
// escaped (notification servers read markup in the body), the icon only
// from the extension's own files. A click comes back as onClicked; GIO
// does not say when the person dismissed one, so onClosed fires only for
// notifications the extension clears.
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "util/json.h"
#include "util/result.h"

namespace vesk::gtk {

// The text a notification server shows as written: valid UTF-8, cut to
// length, and for the body (which servers read as markup) markup
// characters escaped; the title is plain text to them.
std::string notification_text(const std::string& text, std::size_t max_chars, bool body);

class ExtNotifications {
 public:
  ExtNotifications(std::string extension, std::filesystem::path folder)
      : extension_(std::move(extension)), folder_(std::move(folder)) {}
  ~ExtNotifications();
  ExtNotifications(const ExtNotifications&) = delete;
  ExtNotifications& operator=(const ExtNotifications&) = delete;

  // Its id (the one given, or a new one).
  Result<std::string> create(const Json& id, const Json& options);
  bool clear(const std::string& id);
  Json all() const;  // {id: true, …}

  // Where clicks go: (extension, notification id). Set once by the host.
  static void on_click(std::function<void(const std::string&, const std::string&)> handler);

 private:
  std::string extension_;
  std::filesystem::path folder_;
  std::set<std::string> shown_;
  unsigned next_ = 1;
};

}  // namespace vesk::gtk
