#pragma once
// The icon files in the data folder's "icones": "<id>.<ext>" for favourites,
// "g<id>.<ext>" for game shortcuts. Their names are read back from files a
// restore can supply, so only a name of exactly that form is ever written,
// served or deleted, and always inside the icons folder.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vesk {

// "png", "ico", "jpg", "gif" or "webp".
bool is_icon_extension(std::string_view ext);

// An optional "g", 1 to 10 digits, '.', an icon extension.
bool is_icon_name(std::string_view name);

std::string icon_name(std::string_view prefix, std::uint32_t id, std::string_view ext);

// Creates the folder when missing and writes through a temporary file. False
// when the name is not of our form or the write failed.
bool store_icon(const std::filesystem::path& icons_dir, const std::string& name, std::string_view bytes);

// Deletes the file; does nothing for a name not of our form. Errors ignored.
void remove_icon(const std::filesystem::path& icons_dir, std::string_view name);

}  // namespace vesk
