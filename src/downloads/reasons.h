#pragma once
// Why a download stopped, in the short words the download list shows, and
// which of those causes are worth fetching again with vesk's own client.
#include <string>
#include <string_view>

namespace vesk {

// The engine's interruption causes. The numbers are those every engine
// backend reports (the platform maps its own errors onto them).
enum InterruptReason : int {
  kInterruptNone = 0,
  kInterruptFileFailed = 1,
  kInterruptAccessDenied = 2,
  kInterruptNoSpace = 3,
  kInterruptNameTooLong = 4,
  kInterruptTooLarge = 5,
  kInterruptMalicious = 6,
  kInterruptTransient = 7,
  kInterruptBlockedByPolicy = 8,
  kInterruptSecurityCheckFailed = 9,
  kInterruptTooShort = 10,
  kInterruptHashMismatch = 11,
  kInterruptNetworkFailed = 12,
  kInterruptNetworkTimeout = 13,
  kInterruptNetworkDisconnected = 14,
  kInterruptServerDown = 15,
  kInterruptInvalidRequest = 16,
  kInterruptServerFailed = 17,
  kInterruptServerNoRange = 18,
  kInterruptServerBadContent = 19,
  kInterruptServerUnauthorized = 20,
  kInterruptServerCertificate = 21,
  kInterruptServerForbidden = 22,
  kInterruptServerUnexpected = 23,
  kInterruptServerLengthMismatch = 24,
  kInterruptServerCrossOriginRedirect = 25,
  kInterruptUserCanceled = 26,
  kInterruptUserShutdown = 27,
  kInterruptUserPaused = 28,
  kInterruptEngineCrashed = 29,
};

inline constexpr std::string_view kReasonWriteProblem = "problème d'écriture du fichier";
inline constexpr std::string_view kReasonAccessDenied = "accès refusé au dossier";
inline constexpr std::string_view kReasonDiskFull = "disque plein";
inline constexpr std::string_view kReasonNameTooLong = "nom de fichier trop long";
inline constexpr std::string_view kReasonBlocked = "bloqué par la vérification de Windows";
inline constexpr std::string_view kReasonConnectionLost = "connexion perdue";
inline constexpr std::string_view kReasonLoginNeeded = "refusé par le site (connexion requise ?)";
inline constexpr std::string_view kReasonSiteRefused = "le site a refusé";
inline constexpr std::string_view kReasonShutDown = "vesk a été fermé";
inline constexpr std::string_view kReasonEngineCrashed = "le moteur a planté";
inline constexpr std::string_view kReasonFailed = "échec";

// The direct downloader's own texts.
inline constexpr std::string_view kDirectNoConnection = "connexion impossible";
inline constexpr std::string_view kDirectNotFound = "fichier introuvable sur le site";
// The direct transfer's reason for any other failing status, followed by it.
inline constexpr std::string_view kDirectSiteAnswered = "le site a répondu ";
inline constexpr std::string_view kDirectWriteFailed = "disque plein ou fichier bloqué";
inline constexpr std::string_view kDirectCancelled = "annulé";
inline constexpr std::string_view kDirectNotFinalised = "fichier impossible à finaliser";

// The list's reason for an engine interruption.
std::string_view interrupt_reason_text(int reason);

// Whether an engine download interrupted for `reason` is fetched again by
// vesk's own client: only when the network or the server broke it (or the
// engine itself went away). A block by a check, a cancel, a shutdown or a
// refusal of the file system is final: fetching again would step around the
// check or fail the same way.
bool retry_after_interruption(int reason);

// The direct downloader's text for an HTTP error status.
std::string http_status_text(long status);

}  // namespace vesk
