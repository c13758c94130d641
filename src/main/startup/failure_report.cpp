#include "main/startup/failure_report.h"

#include "settings/i18n/language.h"
#include "settings/i18n/linux_texts.h"
#include "util/files.h"

namespace vesk {

std::string startup_failure_text(const std::string& error) {
  // On this system the pages are drawn by WebKitGTK, not by WebView2: the
  // advice names what is really missing when the engine fails to start.
  // The error itself is translated too when it is one of the program's
  // own texts (no display, an engine that did not start).
  return translate("vesk n'a pas pu d\xC3\xA9marrer.") + "\r\n\r\n" + translate(error) + "\r\n\r\n" +
         translate(linux_texts::kStartupHint) + "\r\n" + translate(linux_texts::kStartupRestart) +
         "\r\n";
}

void report_startup_failure(System& system, const std::filesystem::path& root,
                            const std::string& error) {
  std::filesystem::path file = root / "erreur.txt";
  if (write_file_atomic(file, startup_failure_text(error))) system.open_with_default(file);
}

}  // namespace vesk
