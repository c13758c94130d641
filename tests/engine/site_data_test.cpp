// The clean-up against the real engine: a loopback page leaves a cookie and
// local storage on two hosts; the pass, as the browser runs it (list what the
// engine holds, plan, remove), clears one and spares the kept one, and the
// spared one's data is still there for its next page.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "cleanup/cleanup_plan.h"
#include "engine_fixture.h"
#include "loopback_server.h"

namespace vesk {
namespace {

using testing::LoopbackServer;
using testing::spin_until;

using SiteData = testing::EngineTest;

// Sets both kinds of data, then says so in the title.
constexpr const char* kSetPage =
    "<script>localStorage.setItem('k', 'stored'); document.title = 'set';</script>";
// Tells what the page finds: "cookie|storage".
constexpr const char* kReadPage =
    "<script>document.title = document.cookie + '|' + localStorage.getItem('k');</script>";

std::optional<std::vector<std::string>> list(WebContext& web) {
  std::optional<std::vector<std::string>> got;
  bool done = false;
  web.list_site_data([&](std::optional<std::vector<std::string>> names) {
    got = std::move(names);
    done = true;
  });
  EXPECT_TRUE(spin_until([&] { return done; })) << "the engine never listed its data";
  return got;
}

TEST_F(SiteData, ThePassClearsOneHostAndSparesTheKeptOne) {
  LoopbackServer server({
      {"/set", {.body = kSetPage, .extra_headers = "Set-Cookie: k=v; Max-Age=3600; Path=/\r\n"}},
      {"/read", {.body = kReadPage}},
  });
  const std::string port = server.base().substr(server.base().rfind(':'));
  // Two sites on the loopback server: the engine takes every name under
  // "localhost" for it.
  const std::string gone = "http://drop.localhost" + port, kept = "http://keep.localhost" + port;
  std::string title;
  View* view = make_view(ViewKind::Content, {.on_title = [&](std::string t) { title = std::move(t); }});
  auto visit = [&](const std::string& url) {
    title.clear();
    view->load_url(url);
    spin_until([&] { return !title.empty(); });
    return title;
  };
  ASSERT_EQ(visit(gone + "/set"), "set");
  ASSERT_EQ(visit(kept + "/set"), "set");
  ASSERT_EQ(visit(gone + "/read"), "k=v|stored");
  ASSERT_EQ(visit(kept + "/read"), "k=v|stored");

  auto names = list(*context);
  ASSERT_TRUE(names);
  const std::set<std::string> held(names->begin(), names->end());
  std::string listed;
  for (const auto& n : held) listed += n + " ";
  SCOPED_TRACE("the engine holds data under: " + listed);

  CleanupPlan plan = plan_pass(sweep_request(PassKind::Start), {gone, kept}, {"keep.localhost"}, {}, held);
  ASSERT_EQ(plan.sites, std::set<std::string>{"drop.localhost"});
  ASSERT_FALSE(plan.held_names.empty()) << "the engine listed nothing of the site to clear";
  std::vector<std::string> remove;
  for (const auto& [site, site_names] : plan.held_names) remove.insert(remove.end(), site_names.begin(), site_names.end());
  std::optional<bool> ok;
  context->remove_site_data(remove, [&](bool result) { ok = result; });
  ASSERT_TRUE(spin_until([&] { return ok.has_value(); })) << "the engine never said it was done";
  EXPECT_TRUE(*ok);
  // Nothing of it is listed any more (visiting it again would add its
  // page to the caches).
  auto after = list(*context);
  ASSERT_TRUE(after);
  for (const std::string& name : plan.held_names.at("drop.localhost"))
    EXPECT_EQ(std::count(after->begin(), after->end(), name), 0) << name;

  EXPECT_EQ(visit(gone + "/read"), "|null") << "cookie and storage of the cleared host are gone";
  EXPECT_EQ(visit(kept + "/read"), "k=v|stored") << "the kept host still has both";
}

}  // namespace
}  // namespace vesk
