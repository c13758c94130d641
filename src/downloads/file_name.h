#pragma once
// The name a downloaded file gets. It comes from outside (the site's
// Content-Disposition, or the address), so it is always reduced to one plain
// file name before it names anything in the download folder.
#include <string>
#include <string_view>

namespace vesk {

// The name the engine suggests when it has one, else the last segment of
// the address (cut before "?" or "#", percent-decoded, no ":"), else
// "fichier". The result is always one plain name: no folder part, no "." or
// "..", no control characters, no leading dot or trailing dot or space, not
// a name systems reserve for devices, at most 200 bytes.
std::string download_file_name(std::string_view url, std::string_view suggested);

// The same reduction for one name; "" when nothing usable is left.
std::string plain_file_name(std::string_view text);

}  // namespace vesk
