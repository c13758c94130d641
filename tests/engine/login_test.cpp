// The password manager's page script in real pages: logins noticed as they
// are sent, from forms, frames and pages that never load again, and a world
// of its own that the page can neither reach nor read.
#include <gtest/gtest.h>

#include <map>

#include "engine_fixture.h"
#include "loopback_server.h"
#include "util/embedded.h"
#include "util/json.h"

namespace vesk {
namespace {

using testing::Answer;
using testing::LoopbackServer;
using testing::spin_until;

// The script as the core builds it, with short labels.
std::string login_script(const std::string& before = "") {
  // The script is copied into a string of its own, because the placeholder is replaced in place.
  std::string s(embedded("login.js"));
  std::size_t at = s.find("__WT__");
  // Without the placeholder the find gives npos, and replace throws out_of_range on it, so no test
  // goes on with a script that lacks its labels.
  EXPECT_NE(at, std::string::npos);
  // 6 is the length of __WT__. Only the first occurrence is replaced, and the JSON text reads as
  // an object literal in the script.
  s.replace(at, 6, R"({"locked":"L","noid":"N","strong":"S"})");
  // What is passed as before runs ahead of the script in the same world, so it can wrap a browser
  // function before the script calls it.
  return before + s;
}

// Each page says where it is once loaded, in its own world.
std::string page(const std::string& body) {
  // The load event comes after frames and inline scripts are done, so a test that has read the
  // path can act on the whole page at once.
  return "<!doctype html><body>" + body +
         "<script>addEventListener('load', function () { ipc.postMessage(location.pathname); });</script>";
}

class Login : public testing::EngineTest {
 protected:
  View* open(const std::string& script) {
    ViewSpec options;
    options.kind = ViewKind::Content;
    options.login_script = script;
    options.handlers.on_message = [this](std::string m) { pages.push_back(std::move(m)); };
    options.handlers.on_login_message = [this](std::string m) { logins.push_back(parse_json(m).value_or(Json(m))); };
    return add_view(std::move(options));
  }
  // The messages the script sent, after a moment in which more could come.
  std::vector<Json> settled(std::size_t count) {
    spin_until([&] { return logins.size() >= count; });
    spin_until([] { return false; }, 400);
    return logins;
  }
  std::string wait_page() {
    std::size_t n = pages.size();
    EXPECT_TRUE(spin_until([&] { return pages.size() > n; }));
    return pages.size() > n ? pages.back() : "";
  }

  std::vector<std::string> pages;
  std::vector<Json> logins;
};

TEST_F(Login, NoticesLoginsAsPagesSendThem) {
  const std::string submit = "document.getElementById('f').requestSubmit()";
  struct Case {
    const char* name;
    std::map<std::string, Answer> routes;
    // The loop below waits until as many actions have run as this map has entries, so each path
    // listed has to be reached and has to report its load.
    std::map<std::string, std::string> actions;  // by page path, in the page's world
    const char* expected;
  };
  std::vector<Case> cases = {
      {"a plain form",
       {{"/in", {.body = page("<form id=f method=post action=/done><input name=user value=ana>"
                              "<input type=password value=pw1></form>")}}},
       {{"/in", submit}},
       R"([{"t":"login","user":"ana","pass":"pw1"}])"},
      {"the user name, then the password on a second page",
       {{"/in", {.body = page("<form id=f method=post action=/pw><input type=email name=email value=ana@x.org>"
                              "<input type=password></form>")}},
        {"/pw", {.body = page("<form id=f method=post action=/done><input type=password value=pw2></form>")}}},
       {{"/in", submit}, {"/pw", submit}},
       R"([{"t":"loginuser","user":"ana@x.org"},{"t":"login","user":"","pass":"pw2"}])"},
      {"a password field added by the page",
       {{"/in", {.body = page("<form id=f method=post action=/done><input name=login value=ana></form>")}}},
       {{"/in", "var p = document.createElement('input'); p.type = 'password'; p.value = 'pw3';"
                "document.getElementById('f').appendChild(p);" + submit}},
       R"([{"t":"login","user":"ana","pass":"pw3"}])"},
      {"a form in a frame of the same site",
       {{"/in", {.body = page("<iframe src=/frame></iframe>")}},
        {"/frame", {.body = "<form id=f method=post action=/done><input name=user value=ana>"
                            "<input type=password value=pw4></form>"}}},
       {{"/in", "document.querySelector('iframe').contentDocument.getElementById('f').requestSubmit()"}},
       R"([{"t":"login","user":"ana","pass":"pw4"}])"},
      {"a form sent by fetch, its fields emptied by the page",
       {{"/in", {.body = page("<form><input id=u name=user value=ana><input id=p type=password value=pw5>"
                              "<button type=button id=go>OK</button></form><script>"
                              "document.getElementById('go').onclick = function () {"
                              "  fetch('/api', {method: 'POST'}); document.getElementById('p').value = ''; };"
                              "</script>")}}},
       {{"/in", "document.getElementById('go').click()"}},
       R"([{"t":"login","user":"ana","pass":"pw5"}])"},
      {"a single-page login moving on with history.pushState",
       {{"/in", {.body = page("<input name=user value=ana><input id=p type=password>")}}},
       {{"/in", "var p = document.getElementById('p'); p.value = 'pw6';"
                "p.dispatchEvent(new Event('input', {bubbles: true})); history.pushState({}, '', '/home')"}},
       R"([{"t":"login","user":"ana","pass":"pw6"}])"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    pages.clear();
    logins.clear();
    // Answered without page(), so the landing page posts nothing and cannot be taken for a step of
    // the login.
    c.routes["/done"] = {.body = "<p>done</p>"};
    LoopbackServer server(c.routes);
    View* v = open(login_script());
    v->load_url(server.base() + "/in");
    Json expected = Json::parse(c.expected);
    // done counts actions run, not pages seen. In the two-page case /in submits and makes it 1,
    // then /pw reports, submits and makes it 2, which ends the loop. A page without an action is
    // passed over, and a timeout breaks out.
    for (std::size_t done = 0; done < c.actions.size();) {
      std::string at = wait_page();
      if (at.empty()) break;
      if (auto it = c.actions.find(at); it != c.actions.end()) v->eval(it->second), ++done;
    }
    // The comparison covers order and number as well as content, since both sides are JSON arrays.
    EXPECT_EQ(Json(settled(expected.size())), expected);
    // The view goes while its server still runs, and before the lists are cleared for the next
    // case, so one case cannot post into another.
    views.clear();
  }
}

TEST_F(Login, ThePageCannotReachTheChannel) {
  LoopbackServer server({{"/in", {.body = page("")}}});
  View* v = open(login_script());
  v->load_url(server.base() + "/in");
  ASSERT_EQ(wait_page(), "/in");
  // Each attempt that throws adds one 'refused'. A call that went through would add nothing and
  // leave the array shorter than the five entries expected.
  v->eval(R"((function () {
    var fake = '{"t":"login","user":"x","pass":"y"}', r = [typeof window.veskLogin,
        typeof window.webkit.messageHandlers.vesklogin];
    try { window.webkit.messageHandlers.vesklogin.postMessage(fake); } catch (e) { r.push('refused'); }
    try { window.veskLogin.post(fake); } catch (e) { r.push('refused'); }
    try { __veskOffer([{id: 1, user: 'x'}], false); } catch (e) { r.push('refused'); }
    ipc.postMessage(JSON.stringify(r));
  })())");
  EXPECT_EQ(Json::parse(wait_page()), Json::parse(R"(["undefined","undefined","refused","refused","refused"])"));
  // The same view's own world is heard.
  v->eval_login(R"(veskLogin.post('{"t":"probe"}'))");
  // This list was never cleared, so a forged login that had got through would stand in it before
  // the probe.
  EXPECT_EQ(Json(settled(1)), Json::parse(R"([{"t":"probe"}])"));
}

TEST_F(Login, TheOfferBoxIsClosedToThePageAndDeafToItsClicks) {
  LoopbackServer server({{"/in", {.body = page("<form><input id=u name=user><input id=p type=password></form>")}}});
  // Keeps the box's closed root where the test, in the same world, finds it.
  View* v = open(login_script(
      "(function () { var attach = Element.prototype.attachShadow;"
      "Element.prototype.attachShadow = function (i) { return window.__root = attach.call(this, i); }; })();"));
  v->load_url(server.base() + "/in");
  ASSERT_EQ(wait_page(), "/in");
  v->focus();
  v->eval("document.getElementById('p').focus()");
  // Focus on the password field alone makes the script ask for a fill, once. The offer is then
  // made by hand, in place of the core's answer.
  ASSERT_EQ(Json(settled(1)), Json::parse(R"([{"t":"fillreq"}])"));
  logins.clear();
  v->eval_login("window.__veskOffer && __veskOffer([{id:1,user:\"ana\"}], false)");
  v->eval("var h = document.querySelector('vesk-offer');"
          "ipc.postMessage(JSON.stringify([!!h, h && h.shadowRoot]))");
  // A closed root reads as null from outside, but so would a missing box. The true in front tells
  // the two apart.
  EXPECT_EQ(Json::parse(wait_page()), Json::parse("[true,null]"));
  v->eval_login("veskLogin.post(JSON.stringify({t: 'rows', rows: Array.prototype.map.call("
                "__root.querySelectorAll('.row .name'), function (n) { return n.firstChild.textContent; })}))");
  EXPECT_EQ(Json(settled(1)), Json::parse(R"([{"t":"rows","rows":["ana"]}])"));
  logins.clear();
  // Clicks made by scripts, the page's and even this world's, pick nothing.
  v->eval("var h = document.querySelector('vesk-offer'), r = h.getBoundingClientRect(); h.click();"
          "var at = document.elementFromPoint(r.left + 30, r.top + 40); if (at) at.click();"
          "ipc.postMessage('clicked')");
  // click() runs its listeners before it returns, so both of the page's clicks are over when this
  // message arrives.
  EXPECT_EQ(wait_page(), "clicked");
  v->eval_login("__root.querySelector('.row').click(); veskLogin.post('{\"t\":\"clicked\"}')");
  // A row picked by any of the three clicks would have sent a message of its own, and the list
  // would hold more than this marker.
  EXPECT_EQ(Json(settled(1)), Json::parse(R"([{"t":"clicked"}])"));
}

}  // namespace
}  // namespace vesk
