#pragma once
// The vault's user-visible texts. They are shown as they stand and are also
// the keys of the localisation pack, so they must not be reworded here alone.
#include <string_view>

namespace vesk::vault_text {

// Opening and saving the file.
inline constexpr std::string_view kNotFound = "Coffre introuvable.";
inline constexpr std::string_view kDamaged = "Fichier du coffre abîmé.";
// The binding texts name what protects the vault on the running system.
#ifdef _WIN32
inline constexpr std::string_view kOtherMachine =
    "Ce coffre est lié à un autre PC ou un autre compte Windows.";
inline constexpr std::string_view kProtectRefused = "Windows refuse de protéger le coffre.";
#else
inline constexpr std::string_view kOtherMachine = "Ce coffre est lié à un autre PC ou un autre compte.";
inline constexpr std::string_view kProtectRefused = "Le trousseau du système refuse de protéger le coffre.";
#endif
inline constexpr std::string_view kWrongPassword = "Mauvais mot de passe.";
inline constexpr std::string_view kUnreadable = "Coffre illisible.";
inline constexpr std::string_view kLocked = "Coffre verrouillé.";
inline constexpr std::string_view kEncryptFailed = "Chiffrement impossible.";
// Key derivation: only a damaged or foreign file can bring these.
inline constexpr std::string_view kKdfParams =
    "Clé du coffre impossible à calculer : paramètres Argon2 refusés.";
inline constexpr std::string_view kKdfMemory =
    "Clé du coffre impossible à calculer : mémoire insuffisante.";

// Commands.
inline constexpr std::string_view kTooShort =
    "Mot de passe maître trop court (8 caractères minimum).";
inline constexpr std::string_view kExists = "Un coffre existe déjà.";
inline constexpr std::string_view kOldWrong = "Ancien mot de passe faux.";
inline constexpr std::string_view kNeedSiteAndPass = "Il faut au moins le site et le mot de passe.";
inline constexpr std::string_view kBadSite = "Site pas valide (ex : wikipedia.org).";
inline constexpr std::string_view kTooManyBefore = "Trop d'essais. Réessaie dans ";
inline constexpr std::string_view kTooManyAfter = " s.";

// Toasts.
inline constexpr std::string_view kChanged = "Mot de passe maître changé";
inline constexpr std::string_view kBound = "Coffre lié à ce PC";
inline constexpr std::string_view kDetached = "Coffre détaché de ce PC";
inline constexpr std::string_view kSavedKept = "Enregistré · connexion gardée";
inline constexpr std::string_view kSaved = "Enregistré";
inline constexpr std::string_view kUserCopied = "Identifiant copié";
inline constexpr std::string_view kPassCopied = "Mot de passe copié (effacé dans 30 s)";
inline constexpr std::string_view kNotForSite = "Ce mot de passe n'est pas pour ce site";
inline constexpr std::string_view kFilled = "Rempli";

}  // namespace vesk::vault_text
