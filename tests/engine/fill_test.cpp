// The login fill script on a real form.
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "main/pages/scripts.h"

namespace vesk {
namespace {

using testing::spin_until;

class Fill : public testing::EngineTest {};

TEST_F(Fill, TypesTheLoginIntoTheFormAndTellsThePage) {
  std::vector<std::string> inbox;
  View* v = make_view(ViewKind::Content, {.on_message = [&](std::string m) { inbox.push_back(m); }});
  v->load_html(R"(<!doctype html><body>
    <input id=search type=search>
    <form><input id=hidden type=text style="display:none"><input id=user type=email>
    <input id=pass type=password></form>
    <script>var seen = [];
      document.addEventListener('input', function (e) { seen.push(e.target.id); }, true);
      ipc.postMessage('ready');</script>)", "https://example.org/");
  // The page posts "ready" after adding its input listener, so no event of the fill can be missed.
  ASSERT_TRUE(spin_until([&] { return !inbox.empty(); }));
  // Drops "ready", so the next wait ends only on the page's answer.
  inbox.clear();
  // As the browser fills: from the password manager's own script world.
  v->eval_login(fill_script("ana@example.org", "p\"w</script>\xC3\xA9"));
  v->eval("ipc.postMessage(JSON.stringify({u: document.getElementById('user').value,"
          "p: document.getElementById('pass').value, h: document.getElementById('hidden').value,"
          "f: document.activeElement.id, seen: seen}))");
  ASSERT_TRUE(spin_until([&] { return !inbox.empty(); }));
  Json r = Json::parse(inbox.back());
  EXPECT_EQ(r["u"], "ana@example.org");
  // The quote, the closing script tag and the two-byte UTF-8 letter must arrive unchanged, so
  // fill_script has to escape the password properly for the script it builds.
  EXPECT_EQ(r["p"], "p\"w</script>\xC3\xA9");
  EXPECT_EQ(r["h"], "");  // hidden fields are left alone
  EXPECT_EQ(r["f"], "pass");
  // One input event for each filled field, user first. The search box outside the form and the
  // hidden field are absent, so neither was typed into.
  EXPECT_EQ(r["seen"], Json::parse(R"(["user","pass"])"));
}

}  // namespace
}  // namespace vesk
