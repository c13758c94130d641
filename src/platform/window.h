#pragma once
// The one top-level window.
#include <string>

#include "platform/types.h"

namespace vesk {

struct WindowSpec {
  std::string title;
  Size size;       // inner size, logical pixels
  Size min_size;
  bool dark = true;
  Rgb frame;         // header bar colour
  Rgb caption_text;  // header bar text colour
  // In the middle of the screen, where the system lets a program place it
  // (the installer's window); else where the system puts new windows.
  bool centred = false;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual Size client_size() const = 0;  // logical pixels
  virtual double scale() const = 0;
  virtual bool minimised() const = 0;
  virtual bool active() const = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // Restores a minimised window and brings it to the front.
  virtual void present() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void set_title(const std::string& title) = 0;
  // Frame theme, icon and header-bar colours of a look.
  virtual void apply_look(bool dark, Rgb frame, Rgb caption_text) = 0;
  // Hides the window from screen capture and sharing, or shows it again;
  // true when that state now holds. False where the system has no way to.
  virtual bool exclude_from_capture(bool on) = 0;
  virtual bool can_exclude_from_capture() const = 0;
};

}  // namespace vesk
