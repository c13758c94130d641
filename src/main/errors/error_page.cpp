/*
 * Turns a load failure and a palette into the HTML of an error page. The failure is first reduced
 * to French text keys, which are translated, escaped and put with the colours into the embedded
 * template through its placeholders. The same colour list also feeds a script that recolours a
 * page already on screen, so the two ways of applying a look set the same CSS properties. Nothing
 * is kept between calls.
 */
#include "main/errors/error_page.h"

#include <cctype>

#include "main/errors/error_texts.h"
#include "main/pages/templates.h"
#include "settings/colour.h"
#include "settings/i18n/language.h"
#include "util/embedded.h"
#include "util/text.h"

namespace vesk {

namespace {

using namespace error_texts;

// None and Other share the general wording, so a certificate failure without a precise cause still
// gets an explanation.
std::string_view cert_text(CertProblem p) {
  switch (p) {
    case CertProblem::Expired: return kCertExpired;
    case CertProblem::NotYetValid: return kCertNotYetValid;
    case CertProblem::UnknownIssuer: return kCertUnknownIssuer;
    case CertProblem::WrongHost: return kCertWrongHost;
    case CertProblem::None:
    case CertProblem::Other: break;
  }
  return kCertOther;
}

// Languages written right to left among the pack's.
bool right_to_left(std::string_view lang) { return lang == "ar"; }

}  // namespace

// Only a certificate failure fills the warning; for the others it is empty and its placeholder
// ends up blank. The views point at string constants, so they stay valid after the call.
ErrorWords error_words(const LoadFailure& f) {
  switch (f.error) {
    case LoadError::NoConnection: return {kNoConnectionTitle, kNoConnectionText, ""};
    case LoadError::UnknownHost: return {kUnknownHostTitle, kUnknownHostText, ""};
    case LoadError::Refused: return {kRefusedTitle, kRefusedText, ""};
    case LoadError::TimedOut: return {kTimedOutTitle, kTimedOutText, ""};
    case LoadError::TooManyRedirects: return {kRedirectsTitle, kRedirectsText, ""};
    case LoadError::Certificate: return {kCertTitle, cert_text(f.cert), kCertWarning};
    case LoadError::Other: break;
  }
  return {kOtherTitle, kOtherText, ""};
}

namespace {

// The page's colours from the look: each a CSS custom property, filled in
// through its placeholder.
struct PageColour {
  std::string_view property, placeholder;
  std::string value;
};
std::vector<PageColour> error_page_colours(const Palette& p) {
  // Text laid over the accent is black once the accent's luminance passes 0.4 and white otherwise:
  // a white accent gets black text, a black one white.
  Rgb ontext = luminance(p.accent) > 0.4f ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  return {{"--bg", "{{BG}}", colour_text(p.page_bg)},
          {"--fg", "{{FG}}", colour_text(p.caption_text)},
          {"--muted", "{{MUTED}}", colour_text(mix(p.caption_text, p.page_bg, 0.45f))},
          {"--border", "{{BORDER}}", colour_text(mix(p.page_bg, p.caption_text, 0.18f))},
          {"--accent", "{{ACCENT}}", colour_text(p.accent)},
          {"--ontext", "{{ONTEXT}}", colour_text(ontext)}};
}

}  // namespace

// Inline properties on the root element win over ordinary style sheet rules, so the page changes
// its look without a reload and keeps its token.
std::string error_page_look_script(const Palette& p) {
  std::string js = "(function(r){";
  for (const PageColour& c : error_page_colours(p))
    js += "r.setProperty(\"" + std::string(c.property) + "\",\"" + c.value + "\");";
  js += "})(document.documentElement.style);document.documentElement.style.colorScheme=\"";
  js += p.dark ? "dark" : "light";
  return js + "\";";
}

std::string error_page_html(const LoadFailure& f, const Palette& p, std::string_view lang, std::string_view token) {
  ErrorWords w = error_words(f);
  auto tr = [&](std::string_view key) { return key.empty() ? std::string() : html_text(translate_to(lang, key)); };
  // The token is made by the core (hexadecimal), never by a page.
  std::string token_js = "\"";
  // Characters that are not hexadecimal digits are dropped, so the token cannot close the quoted
  // string it sits in. An empty token gives an empty string literal.
  for (char c : token)
    if (std::isxdigit(static_cast<unsigned char>(c))) token_js += c;
  token_js += "\"";
  std::vector<std::pair<std::string_view, std::string>> fills = {
       {"{{LANG}}", html_text(lang)},
       {"{{DIR}}", right_to_left(lang) ? "rtl" : "ltr"},
       {"{{SCHEME}}", p.dark ? "dark" : "light"},
       {"{{TITLE}}", tr(w.title)},
       {"{{TEXT}}", tr(w.text)},
       {"{{WARNING}}", tr(w.warning)},
       {"{{URL}}", html_text(to_valid_utf8(f.url))},
       {"{{KIND}}", f.error == LoadError::Certificate ? "cert" : "net"},
       {"{{RETRY}}", tr(kRetry)},
       {"{{BACK}}", tr(kBack)},
       {"{{CONTINUE}}", tr(kContinueAnyway)},
       {"{{TOKEN}}", token_js}};
  for (PageColour& c : error_page_colours(p)) fills.emplace_back(c.placeholder, std::move(c.value));
  return fill_template(embedded("error.html"), fills);
}

}  // namespace vesk
