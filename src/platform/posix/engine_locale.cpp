#include "platform/posix/engine_locale.h"

namespace vesk {

namespace {

bool is_c_locale(std::string_view name) { return name.empty() || name == "C" || name == "POSIX"; }

// gettext's catalogue folders for the pack's languages where the bare code
// finds none (WebKitGTK ships zh_CN and pt_BR, GTK both pt and pt_BR).
std::string catalogue_names(std::string_view code) {
  if (code == "zh") return "zh_CN:zh";
  if (code == "pt") return "pt_BR:pt";
  return std::string(code);
}

}  // namespace

EnvAssignments engine_language_env(std::string_view code, std::string_view messages, std::string_view all) {
  EnvAssignments out;
  if (code.empty()) return out;
  out.emplace_back("LANGUAGE", catalogue_names(code));
  if (!is_c_locale(messages)) return out;
  out.emplace_back(is_c_locale(all) ? "LC_ALL" : "LC_MESSAGES", std::string(kUtf8Locale));
  return out;
}

}  // namespace vesk
