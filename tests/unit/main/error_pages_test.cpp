// What a tab shows when its page could not be loaded, the way past a
// certificate fault, and the canvas colour of committed pages.
#include <regex>

#include "browser_fixture.h"
#include "main/tabs/tabs.h"
#include "settings/i18n/language.h"

namespace vesk {
namespace {

using ErrorPages = testing::BrowserTest;

constexpr Rgb kWhite{255, 255, 255};

// The token the certificate page's buttons send back.
std::string token_in(const std::string& html) {
  // Capture 1 holds the hex digits between the quotes, so `var token = "0af3";` gives `0af3`. A
  // page without that line gives an empty string, and so does one whose token is empty, which lets
  // callers test the size alone. The match refers into `html`, and `str()` copies the text out
  // before returning.
  std::smatch m;
  static const std::regex re(R"re(var token = "([0-9a-f]*)";)re");
  return std::regex_search(html, m, re) ? m[1].str() : "";
}

TEST_F(ErrorPages, WebPagesGetTheWebCanvasOwnPagesTheLooksColour) {
  start();
  fake::FakeView* v = view_of_tab(0);
  // The look's colour has to be read before any page commits, because the handlers called below
  // change `options.background` in place. If it were white, the two expected colours could not be
  // told apart, hence the assertion that follows.
  const Rgb look = v->options.background;
  ASSERT_NE(look, kWhite) << "the default look is dark";
  struct Case { const char* url; Rgb want; };
  // The third address begins with the program's own host name but continues into another domain,
  // so it counts as a web page. Matching the host by prefix would give it the look's colour and
  // fail here.
  const Case cases[] = {
      {"https://example.org/", kWhite},
      {"http://vesk.localhost/start", look},
      {"http://vesk.localhost.example.com/", kWhite},
      {"about:blank", look},
  };
  // The cases share one view and each starts from the colour the last one left. From the look's
  // colour they go white, look, white, look, so every case needs a real change and a handler that
  // did nothing would fail at the first.
  for (const auto& c : cases) {
    v->options.handlers.on_committed(c.url);
    platform.fake_loop.deliver(LoopEvent::Wake);
    EXPECT_EQ(v->options.background, c.want) << c.url;
  }
  // Our error page stands at the failed address but is the program's own;
  // the page itself, once it arrives there, is the web's again.
  const TabId tab = state->tabs.list[0].id;
  v->options.handlers.on_load_failed({"https://down.example/", LoadError::Refused, CertProblem::None});
  platform.fake_loop.deliver(LoopEvent::Wake);
  v->options.handlers.on_committed("https://down.example/");
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(v->options.background, look);
  // This event is what separates the two commits at the same address. Before it, the commit
  // belongs to the error page and keeps the look's colour; after it, the identical handler call
  // means the site's own document and gives white.
  post(NavigationStarting{tab, "https://down.example/"});
  v->options.handlers.on_committed("https://down.example/");
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_EQ(v->options.background, kWhite);
  // A new look keeps web pages on their canvas.
  v->options.handlers.on_committed("https://example.org/");
  platform.fake_loop.deliver(LoopEvent::Wake);
  state->tabs.list[0].url = "https://example.org/";
  shell(R"({"cmd":"theme","id":"graphite"})");
  EXPECT_EQ(v->options.background, kWhite);
}

TEST_F(ErrorPages, EachFailureGetsItsPageInTheInterfaceLanguageWithTheAddressAsText) {
  start();
  fake::FakeView* v = view_of_tab(0);
  // The address contains all five characters that HTML escapes: `<`, `>`, `'`, `&` and `"`. The
  // escaped form expected further down therefore checks each replacement at once.
  const std::string url = "https://exa.org/?q=<script>alert('x')</script>&\"";
  struct Case { LoadError error; CertProblem cert; const char* fr; const char* en; };
  // The expected texts are written as they stand in the page's source, so apostrophes appear as
  // `&#39;`. "refusée" is split into two literals because a hex escape takes every hex digit after
  // it, and the final "e" would otherwise be read as part of `\xA9`.
  const Case cases[] = {
      {LoadError::NoConnection, CertProblem::None, "Pas de connexion", "No connection"},
      {LoadError::UnknownHost, CertProblem::None, "Site introuvable", "Site not found"},
      {LoadError::Refused, CertProblem::None, "Connexion refus\xC3\xA9" "e", "Connection refused"},
      {LoadError::TimedOut, CertProblem::None, "Le site ne r\xC3\xA9pond pas", "The site isn&#39;t responding"},
      {LoadError::TooManyRedirects, CertProblem::None, "Trop de redirections", "Too many redirects"},
      {LoadError::Other, CertProblem::None, "Cette page ne s&#39;ouvre pas", "This page won&#39;t open"},
      {LoadError::Certificate, CertProblem::Expired, "a expir\xC3\xA9", "has expired"},
      {LoadError::Certificate, CertProblem::WrongHost, "pour une autre adresse", "for another address"},
      {LoadError::Certificate, CertProblem::UnknownIssuer, "aucune autorit\xC3\xA9", "any recognised authority"},
  };
  for (const char* lang : {"fr", "en"}) {
    set_active_language(lang);
    for (const auto& c : cases) {
      v->options.handlers.on_load_failed({url, c.error, c.cert});
      platform.fake_loop.deliver(LoopEvent::Wake);
      // `back()` on an empty vector is undefined, so the test must stop here if the failure
      // produced no page.
      ASSERT_FALSE(v->error_pages.empty());
      const auto& [html, at] = v->error_pages.back();
      EXPECT_EQ(at, url);
      EXPECT_NE(html.find(std::string(lang) == "fr" ? c.fr : c.en), std::string::npos) << lang << " " << c.en;
      EXPECT_NE(html.find("<html lang=\"" + std::string(lang) + "\" dir=\"ltr\">"), std::string::npos);
      EXPECT_EQ(html.find("<script>alert"), std::string::npos) << "the address is text, never markup";
      EXPECT_NE(html.find("https://exa.org/?q=&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;"),
                std::string::npos);
      bool cert = c.error == LoadError::Certificate;
      EXPECT_NE(html.find(cert ? "data-kind=\"cert\"" : "data-kind=\"net\""), std::string::npos);
      // Certificate pages carry a token of 32 hex digits for their buttons to send back. The
      // network pages have no such offer to protect, and `token_in` gives an empty string for
      // them.
      EXPECT_EQ(token_in(html).size(), cert ? 32u : 0u);
    }
  }
  set_active_language("ar");
  v->options.handlers.on_load_failed({url, LoadError::Refused, CertProblem::None});
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_NE(v->error_pages.back().first.find("<html lang=\"ar\" dir=\"rtl\">"), std::string::npos);
}

TEST_F(ErrorPages, AnErrorPageShownTakesANewLookAtOnce) {
  start("https://down.example/");
  fake::FakeView* v = view_of_tab(0);
  v->options.handlers.on_load_failed({"https://down.example/", LoadError::Refused, CertProblem::None});
  platform.fake_loop.deliver(LoopEvent::Wake);
  const std::string dark = v->error_pages.back().first;
  // The marker `--bg: ` is six characters long, and the seven that follow are the length of a
  // `#rrggbb` colour. When the marker is missing the result is empty; an empty string is found in
  // any text, so the comparison with the dark colour below would then fail rather than pass by
  // accident.
  auto bg_of = [](const std::string& html) {
    auto at = html.find("--bg: ");
    return at == std::string::npos ? std::string() : html.substr(at + 6, 7);
  };
  v->scripts.clear();
  shell(R"({"cmd":"theme","id":"papier"})");
  std::string script;
  // If several scripts set the background, the last one is kept, as it decides what the page ends
  // up showing.
  for (const auto& s : v->scripts)
    if (s.find("--bg") != std::string::npos) script = s;
  ASSERT_FALSE(script.empty()) << "the page was not told";
  EXPECT_EQ(script.find(bg_of(dark)), std::string::npos);
  EXPECT_NE(script.find("colorScheme=\"light\""), std::string::npos);
  // The same colours as a page drawn in that look from the start.
  v->options.handlers.on_load_failed({"https://down.example/", LoadError::Refused, CertProblem::None});
  platform.fake_loop.deliver(LoopEvent::Wake);
  EXPECT_NE(script.find("\"--bg\",\"" + bg_of(v->error_pages.back().first) + "\""), std::string::npos);

  // Once the tab shows a page again, it is left alone.
  post(PageCommitted{state->tabs.active_tab, "https://up.example/"});
  // Cleared after the commit, so that the loop below looks at scripts sent by the theme change and
  // not at those sent before it.
  v->scripts.clear();
  shell(R"({"cmd":"theme","id":"noir"})");
  for (const auto& s : v->scripts) EXPECT_EQ(s.find("--bg"), std::string::npos);
}

TEST_F(ErrorPages, OnlyTheTabShowingTheCertificatePageMayContinueAndOnlyWhileItShowsIt) {
  start("https://first.example/");
  open_url(*state, "https://second.example/", false);
  fake::FakeView* a = view_of_tab(0);
  fake::FakeView* b = view_of_tab(1);
  TabId ta = state->tabs.list[0].id, tb = state->tabs.list[1].id;
  const std::string bad = "https://self-signed.example/";
  // Each call puts the certificate page up afresh and reads the token from the newest error page.
  // The commit at the failed address must not cancel the offer, otherwise even the first valid
  // "continue" below would be refused.
  auto fail_cert = [&] {
    a->options.handlers.on_load_failed({bad, LoadError::Certificate, CertProblem::UnknownIssuer});
    platform.fake_loop.deliver(LoopEvent::Wake);
    // The certificate page itself commits at the address that failed.
    a->options.handlers.on_committed(bad);
    platform.fake_loop.deliver(LoopEvent::Wake);
    return token_in(a->error_pages.back().first);
  };
  // `tab` is the sender the browser core sees, while `token` is what the page claims, so the two
  // can be varied separately. The JSON is joined without escaping, which works because the command
  // names and hex tokens contain no quotes or backslashes.
  auto say = [&](TabId tab, const std::string& t, const std::string& token) {
    post(PageMessage{tab, R"({"t":")" + t + R"(","k":")" + token + R"("})"});
  };

  std::string token = fail_cert();
  say(tb, "cert.continue", token);  // another tab, even with the token
  say(ta, "cert.continue", "0123");  // the tab, without it
  EXPECT_TRUE(a->allowed_certificates.empty() && b->allowed_certificates.empty());
  say(ta, "cert.continue", token);
  EXPECT_EQ(a->allowed_certificates, std::vector<std::string>{bad});
  say(ta, "cert.continue", token);  // used up
  EXPECT_EQ(a->allowed_certificates.size(), 1u);

  // Leaving the page ends the offer: a document from the network, or any
  // other document committed in the tab.
  token = fail_cert();
  // One certificate is already allowed from the step above. The count staying at 1 after both
  // departures shows that neither stale token added a second entry.
  post(NavigationStarting{ta, "https://elsewhere.example/"});
  say(ta, "cert.continue", token);
  token = fail_cert();
  a->options.handlers.on_committed("https://elsewhere.example/");
  platform.fake_loop.deliver(LoopEvent::Wake);
  say(ta, "cert.continue", token);
  EXPECT_EQ(a->allowed_certificates.size(), 1u);

  // "Back" with nothing to go back to: the start page.
  token = fail_cert();
  // Going back also ends the offer: the tab moves to the start page, and the same token sent
  // afterwards leaves the count at 1.
  say(ta, "cert.back", token);
  EXPECT_EQ(a->current_url, "http://vesk.localhost/start");
  say(ta, "cert.continue", token);
  EXPECT_EQ(a->allowed_certificates.size(), 1u);
}

TEST_F(ErrorPages, TheEngineIsToldTheInterfaceLanguageBeforeItStarts) {
  start();
  EXPECT_EQ(platform.fake_system.engine_language, "fr");
}

}  // namespace
}  // namespace vesk
