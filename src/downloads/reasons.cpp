/*
 * Turns failure codes into the list's French reasons and decides which engine interruptions are
 * fetched again. The text and the retry decision come from two separate switches over the same
 * numbers, so a new cause has to be placed in both. HTTP statuses of the direct transfer take a
 * third path but share the login wording.
 */
#include "downloads/reasons.h"

namespace vesk {

// No interruption, a cancel, a pause and unknown numbers all reach the default, "échec". The views
// returned point at constants, so they stay valid.
std::string_view interrupt_reason_text(int reason) {
  switch (reason) {
    case kInterruptFileFailed:
    case kInterruptTooLarge:
    case kInterruptTransient:
    case kInterruptTooShort:
    case kInterruptHashMismatch: return kReasonWriteProblem;
    case kInterruptAccessDenied: return kReasonAccessDenied;
    case kInterruptNoSpace: return kReasonDiskFull;
    case kInterruptNameTooLong: return kReasonNameTooLong;
    case kInterruptMalicious:
    case kInterruptBlockedByPolicy:
    case kInterruptSecurityCheckFailed: return kReasonBlocked;
    case kInterruptNetworkFailed:
    case kInterruptNetworkTimeout:
    case kInterruptNetworkDisconnected:
    case kInterruptServerDown:
    case kInterruptInvalidRequest: return kReasonConnectionLost;
    case kInterruptServerUnauthorized:
    case kInterruptServerForbidden: return kReasonLoginNeeded;
    case kInterruptServerFailed:
    case kInterruptServerNoRange:
    case kInterruptServerBadContent:
    case kInterruptServerCertificate:
    case kInterruptServerUnexpected:
    case kInterruptServerLengthMismatch:
    case kInterruptServerCrossOriginRedirect: return kReasonSiteRefused;
    case kInterruptUserShutdown: return kReasonShutDown;
    case kInterruptEngineCrashed: return kReasonEngineCrashed;
    default: return kReasonFailed;
  }
}

// The text cannot stand in for this choice: a certificate fault reads "le site a refusé" like a
// missing range, yet only the latter is retried.
bool retry_after_interruption(int reason) {
  switch (reason) {
    case kInterruptNetworkFailed:
    case kInterruptNetworkTimeout:
    case kInterruptNetworkDisconnected:
    case kInterruptServerDown:
    case kInterruptInvalidRequest:
    case kInterruptServerFailed:
    case kInterruptServerNoRange:
    case kInterruptServerBadContent:
    case kInterruptServerUnexpected:
    case kInterruptServerLengthMismatch:
    case kInterruptServerCrossOriginRedirect:
    case kInterruptEngineCrashed: return true;
    // Certificate faults, logins and refusals fail the same way again; a
    // block, a cancel, a shutdown or the file system's refusal is final.
    default: return false;
  }
}

// A 500 gives "le site a répondu 500".
std::string http_status_text(long status) {
  if (status == 401 || status == 403) return std::string(kReasonLoginNeeded);
  if (status == 404) return std::string(kDirectNotFound);
  return std::string(kDirectSiteAnswered) + std::to_string(status);
}

}  // namespace vesk
