#pragma once
// The one table of file types the browser serves from its data folder
// (backgrounds, logos, icons): extension, media type, and whether it is a
// video (streamed with ranges, never read whole).
#include <string_view>

namespace vesk {

struct MediaType {
  std::string_view extension;  // lower case, without the dot
  std::string_view mime;
  bool video;
};

inline constexpr MediaType kMediaTypes[] = {
    {"png", "image/png", false},   {"jpg", "image/jpeg", false},  {"jpeg", "image/jpeg", false},
    {"webp", "image/webp", false}, {"avif", "image/avif", false}, {"gif", "image/gif", false},
    {"bmp", "image/bmp", false},   {"svg", "image/svg+xml", false}, {"ico", "image/x-icon", false},
    {"mp4", "video/mp4", true},    {"m4v", "video/mp4", true},    {"mov", "video/mp4", true},
    {"webm", "video/webm", true},  {"mkv", "video/webm", true},   {"ogv", "video/ogg", true},
};

// The media type of a file name by its extension (any letter case);
// "image/png" when the extension is not in the table.
std::string_view mime_of(std::string_view file_name);
// Whether the file name's extension is a video of the table.
bool is_video_name(std::string_view file_name);

// The other files a page of the data folder is made of (an extension's
// pages, scripts, styles, fonts and sounds).
inline constexpr MediaType kPageFileTypes[] = {
    {"html", "text/html; charset=utf-8", false},       {"htm", "text/html; charset=utf-8", false},
    {"js", "text/javascript; charset=utf-8", false},   {"mjs", "text/javascript; charset=utf-8", false},
    {"css", "text/css; charset=utf-8", false},         {"json", "application/json", false},
    {"txt", "text/plain; charset=utf-8", false},       {"wasm", "application/wasm", false},
    {"woff", "font/woff", false},   {"woff2", "font/woff2", false}, {"ttf", "font/ttf", false},
    {"otf", "font/otf", false},     {"mp3", "audio/mpeg", false},   {"ogg", "audio/ogg", false},
    {"wav", "audio/wav", false},
};

// The type of any file served from the data folder: the page files above,
// then the media table; "application/octet-stream" for anything else.
std::string_view served_type_of(std::string_view file_name);

}  // namespace vesk
