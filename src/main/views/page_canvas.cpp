#include "main/views/page_canvas.h"

#include "main/server/internal_urls.h"

namespace vesk {

Rgb page_canvas(std::string_view url, const Palette& palette) {
  // is_internal_url counts an empty address and about:blank as the program's.
  if (is_internal_url(url)) return palette.page_bg;
  return kWebCanvas;
}

}  // namespace vesk
