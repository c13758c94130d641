#include "util/media_types.h"

#include "util/text.h"

namespace vesk {

namespace {

template <std::size_t N>
const MediaType* find_type(std::string_view file_name, const MediaType (&table)[N]) {
  // A bare extension ("mp4") is its own extension.
  auto dot = file_name.rfind('.');
  std::string ext = ascii_lower(dot == std::string_view::npos ? file_name : file_name.substr(dot + 1));
  for (const MediaType& t : table)
    if (t.extension == ext) return &t;
  return nullptr;
}

const MediaType* find_type(std::string_view file_name) { return find_type(file_name, kMediaTypes); }

}  // namespace

std::string_view mime_of(std::string_view file_name) {
  const MediaType* t = find_type(file_name);
  return t ? t->mime : std::string_view("image/png");
}

bool is_video_name(std::string_view file_name) {
  const MediaType* t = find_type(file_name);
  return t && t->video;
}

std::string_view served_type_of(std::string_view file_name) {
  // Only names with an extension: "js" alone is not a script file.
  if (file_name.rfind('.') == std::string_view::npos) return "application/octet-stream";
  const MediaType* t = find_type(file_name, kPageFileTypes);
  if (!t) t = find_type(file_name);
  return t ? t->mime : std::string_view("application/octet-stream");
}

}  // namespace vesk
