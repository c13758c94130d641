/*
 * Takes the text after the last dot of a file name, lowers it and searches kMediaTypes in order;
 * both public lookups share this step, so they cannot disagree on a name's extension.
 */
#include "util/media_types.h"

#include "util/text.h"

namespace vesk {

namespace {

const MediaType* find_type(std::string_view file_name) {
  // A bare extension ("mp4") is its own extension.
  auto dot = file_name.rfind('.');
  // "a.b.MP4" gives "mp4"; a name ending in a dot gives an empty extension, which matches no
  // entry.
  std::string ext = ascii_lower(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
  for (const MediaType& t : kMediaTypes)
    if (t.extension == ext) return &t;
  return nullptr;
}

}  // namespace

std::string_view mime_of(std::string_view file_name) {
  const MediaType* t = find_type(file_name);
  return t ? t->mime : std::string_view("image/png");
}

bool is_video_name(std::string_view file_name) {
  const MediaType* t = find_type(file_name);
  return t && t->video;
}

}  // namespace vesk
