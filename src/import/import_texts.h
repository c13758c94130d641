#pragma once
// The import's user-visible texts. They are shown as they stand and are also
// the keys of the localisation pack, so they must not be reworded here alone.
#include <string_view>

namespace vesk::import_text {

inline constexpr std::string_view kUnreadable = "Fichier illisible : ";
// Why a file is refused before anything is read from it.
inline constexpr std::string_view kUnknownEncoding = "encodage inconnu, enregistre-le en UTF-8";
inline constexpr std::string_view kTooBig = "Fichier trop gros (20 Mo maximum).";
inline constexpr std::string_view kNothingFound =
    "Aucun mot de passe trouvé. Il faut un export CSV (Chrome, Firefox, Edge, Bitwarden...) ou un "
    ".txt avec une ligne par compte : site ; identifiant ; mot de passe.";
// Put before the save's own error: the vault is left as it was.
inline constexpr std::string_view kNothingImported = "Rien n'a été importé. ";

}  // namespace vesk::import_text
