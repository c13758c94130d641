/*
 * Holds the French texts shown during setup as compile-time UTF-8 views. Where a text contains
 * "{}", fill_detail puts the concrete detail in that place.
 */
#pragma once
// The installer's own texts (French keys of the localisation pack) that the
// steps and their failures show.
#include <string_view>

namespace vesk::setup_texts {

inline constexpr std::string_view kPreparing = "Pr\xC3\xA9paration du dossier";
inline constexpr std::string_view kClosing = "Fermeture de vesk";
inline constexpr std::string_view kCopying = "Copie des fichiers";
// The literal is split because a hex escape takes every hex digit that follows it: unsplit, the
// "a" of "ation" would join \xA9 into one out-of-range escape. Before a letter such as "p", as in
// kPreparing, no split is needed.
inline constexpr std::string_view kShortcuts = "Cr\xC3\xA9" "ation des raccourcis";
inline constexpr std::string_view kRemovingShortcuts = "Suppression des raccourcis";
inline constexpr std::string_view kRemovingData = "Suppression de tes donn\xC3\xA9" "es";
inline constexpr std::string_view kFinished = "Termin\xC3\xA9";
// The "{}" is the place for the detail, so a reworded text must keep it.
inline constexpr std::string_view kCannotCreate =
    "Impossible de cr\xC3\xA9" "er le dossier ({}). Choisis un dossier o\xC3\xB9 tu as les droits.";
inline constexpr std::string_view kCannotCopy = "Copie impossible ({}). Ferme vesk puis r\xC3\xA9" "essaie.";
inline constexpr std::string_view kNoShortcuts = "Les raccourcis n'ont pas pu \xC3\xAAtre cr\xC3\xA9\xC3\xA9s ({}).";
inline constexpr std::string_view kNoFolder = "dossier introuvable";
// Texts of this system's own.
inline constexpr std::string_view kOtherJob = "Une autre installation de vesk est en cours.";
inline constexpr std::string_view kNotInstalled = "vesk n'est pas install\xC3\xA9 pour ton compte.";
inline constexpr std::string_view kOtherProgramLink =
    "Un autre programme s'appelle d\xC3\xA9j\xC3\xA0 vesk dans ~/.local/bin : il n'a pas \xC3\xA9t\xC3\xA9 remplac\xC3\xA9.";

// text with its "{}" replaced by detail.
std::string fill_detail(std::string_view text, std::string_view detail);

}  // namespace vesk::setup_texts
