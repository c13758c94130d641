// The localisation script in the real engine: every pattern of the pack
// compiles in WebKit and turns its French example into the English text.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "settings/i18n/locale_pack.h"
#include "settings/i18n/page_script.h"
#include "util/files.h"

namespace vesk {
namespace {

using testing::spin_until;

class Localisation : public testing::EngineTest {};

TEST_F(Localisation, EveryPatternTranslatesItsExampleInWebKit) {
  auto text = read_file(std::string(VESK_TEST_DATA) + "/settings/i18n_pattern_examples.json");
  ASSERT_TRUE(text);
  Json examples = Json::parse(*text);
  ASSERT_EQ(examples.size(), locale_pack().pats.size());

  // Each pattern compiles as the page compiles it, and matches its example.
  Json pats = Json::array();
  for (const auto& e : examples) pats.push_back({e["pat"], e["fr"]});
  std::string page = "<!doctype html><html data-mode=\"panel\"><head><script>" +
                     localisation_script_for("en") + "</script></head><body>";
  for (std::size_t i = 0; i < examples.size(); ++i)
    page += "<p id=\"e" + std::to_string(i) + "\">" + examples[i]["fr"].get<std::string>() + "</p>";
  page += "<script>var P=" + json_for_script(pats) +
          R"(; var bad = P.filter(function (p) { try { return !new RegExp('^(?:' + p[0] + ')$').test(p[1]); }
              catch (e) { return true; } }).map(function (p) { return p[0]; });
          setTimeout(function () {
            var out = []; for (var i = 0; i < P.length; ++i) out.push(document.getElementById('e' + i).textContent);
            ipc.postMessage(JSON.stringify({bad: bad, out: out, lang: document.documentElement.lang}));
          }, 300);</script></body></html>)";

  std::string got;
  View* v = make_view(ViewKind::Shell, {.on_message = [&](std::string m) { got = m; }});
  v->load_html(page, "http://vesk.localhost/");
  ASSERT_TRUE(spin_until([&] { return !got.empty(); }));
  Json r = Json::parse(got);
  EXPECT_EQ(r["bad"], Json::array());
  EXPECT_EQ(r["lang"], "en");
  for (std::size_t i = 0; i < examples.size(); ++i)
    EXPECT_EQ(r["out"][i], examples[i]["en"]) << examples[i]["pat"];
}

}  // namespace
}  // namespace vesk
