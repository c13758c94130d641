#pragma once
// The colour a content view shows where its page paints nothing.
#include <string_view>

#include "platform/types.h"
#include "settings/palette.h"

namespace vesk {

// The web's own default canvas, white: a page that sets no background of
// its own is drawn as its author saw it, whatever the look.
inline constexpr Rgb kWebCanvas{255, 255, 255};

// For the document committed at `url`: the program's own pages (and a view
// that has shown nothing yet) keep the look's page colour; web pages get the
// web's canvas.
Rgb page_canvas(std::string_view url, const Palette& palette);

}  // namespace vesk
