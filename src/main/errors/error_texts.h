/*
 * Holds the French wording of the error pages as compile-time constants that double as translation
 * keys. A failure outside the certificate group pairs a title with a text; the certificate
 * failures share one title and one warning and differ in the text. Because the wording is the key,
 * a sentence changed here must be changed in the language pack too, or it no longer finds its
 * translations.
 */
#pragma once
// French keys of the page a tab shows when its page could not be loaded.
// Pack keys like every other text: pass them through translate().
#include <string_view>

namespace vesk::error_texts {

inline constexpr std::string_view kNoConnectionTitle = "Pas de connexion";
inline constexpr std::string_view kNoConnectionText = "Vérifie ta connexion à Internet, puis réessaie.";
inline constexpr std::string_view kUnknownHostTitle = "Site introuvable";
inline constexpr std::string_view kUnknownHostText = "Aucun site ne répond à ce nom. Vérifie l'adresse.";
inline constexpr std::string_view kRefusedTitle = "Connexion refusée";
inline constexpr std::string_view kRefusedText =
    "Le site a refusé la connexion : il est peut-être arrêté, ou l'adresse n'est pas la bonne.";
inline constexpr std::string_view kTimedOutTitle = "Le site ne répond pas";
inline constexpr std::string_view kTimedOutText = "Il met trop de temps à répondre. Réessaie dans un moment.";
inline constexpr std::string_view kRedirectsTitle = "Trop de redirections";
inline constexpr std::string_view kRedirectsText = "Ce site renvoie sans fin d'une adresse à une autre.";
inline constexpr std::string_view kOtherTitle = "Cette page ne s'ouvre pas";
inline constexpr std::string_view kOtherText = "Le chargement a échoué.";

// The certificate page combines this title with one of the five texts below and the warning: the
// text says what is wrong, the warning what it can lead to.
inline constexpr std::string_view kCertTitle = "Connexion non sécurisée";
inline constexpr std::string_view kCertExpired = "Le certificat de ce site a expiré.";
inline constexpr std::string_view kCertNotYetValid =
    "Le certificat de ce site n'est pas encore valable. Vérifie aussi la date de ton ordinateur.";
inline constexpr std::string_view kCertUnknownIssuer =
    "Le certificat de ce site n'est garanti par aucune autorité reconnue.";
inline constexpr std::string_view kCertWrongHost = "Le certificat de ce site est fait pour une autre adresse.";
inline constexpr std::string_view kCertOther = "Le certificat de ce site n'est pas valable.";
inline constexpr std::string_view kCertWarning =
    "Quelqu'un pourrait lire ou modifier ce que tu échanges avec ce site.";
// Filled into the template for each kind of failure; the page's kind, "cert" or "net", is what
// tells the two sorts apart.
inline constexpr std::string_view kContinueAnyway = "Continuer vers ce site quand même";

// Already in the pack for other pages.
inline constexpr std::string_view kRetry = "Réessayer";
inline constexpr std::string_view kBack = "Retour";

}  // namespace vesk::error_texts
