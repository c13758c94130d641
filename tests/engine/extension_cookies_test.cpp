// cookies.* on real WebKit: a cookie an extension sets is the page's, one
// the page sets is the extension's to read and remove, and only on the
// sites its host permissions name.
#include "engine_fixture.h"
#include "loopback_server.h"

namespace vesk::testing {
namespace {

constexpr const char* kId = "ccccddddeeeeffffgggghhhhiiiijjjj";

// Shows the page's cookies; /own is the same page with a cookie of the
// site's own.
constexpr const char* kShow =
    "<!doctype html><title>show</title><body><script>"
    "document.title = 'cookie:' + document.cookie.split('; ').sort().join(',');</script></body>";

class ExtensionsEngineCookies : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    add_extension(kId, "cookies");
  }
  std::string step(const std::string& name) {
    return extension_page_title(kId, "test.html?" + name + "&" + server.base(), name + ":");
  }
  std::string page(const std::string& path, const std::string& base = "") {
    auto title = std::make_shared<std::string>();
    ViewHandlers h;
    h.on_title = [title](std::string t) { *title = std::move(t); };
    View* v = make_view(ViewKind::Content, std::move(h));
    v->load_url((base.empty() ? server.base() : base) + path);
    spin_until([&] { return title->starts_with("cookie:"); }, 20000);
    return *title;
  }
  LoopbackServer server{{{"/show", {.body = kShow}},
                         {"/own", {.body = kShow, .extra_headers = "Set-Cookie: page=p1; Path=/\r\n"}}}};
};

TEST_F(ExtensionsEngineCookies, ItsCookiesAreThePagesAndThePagesAreItsOnItsSitesOnly) {
  EXPECT_EQ(step("set"), "set:k=v1@127.0.0.1/:host|v1|refused");
  EXPECT_EQ(page("/show"), "cookie:k=v1");
  EXPECT_EQ(page("/own"), "cookie:k=v1,page=p1");
  EXPECT_EQ(step("read"), "read:k=v1,page=p1");
  EXPECT_EQ(step("remove"), "remove:k:gone");
  EXPECT_EQ(page("/show"), "cookie:page=p1");
}

// cookies.onChanged: a cookie a page sets, one the extension sets and
// removes, each told once and in order; a cookie of a site it holds no
// permission for is never told.
TEST_F(ExtensionsEngineCookies, ItHearsTheChangesOfItsSitesCookiesOnly) {
  auto heard = open_extension_page(kId, "test.html?watch");
  ASSERT_TRUE(spin_until([&] { return *heard == "watch:ready"; }, 20000)) << *heard;
  EXPECT_EQ(page("/own"), "cookie:page=p1");
  ASSERT_TRUE(spin_until([&] { return heard->find("+page") != std::string::npos; }, 20000)) << *heard;
  EXPECT_EQ(page("/own", server.localhost_base()), "cookie:page=p1");
  EXPECT_EQ(step("set"), "set:k=v1@127.0.0.1/:host|v1|refused");
  EXPECT_EQ(step("remove"), "remove:k:gone");
  spin_until([&] { return heard->find("-k") != std::string::npos; }, 20000);
  EXPECT_EQ(*heard, "watch:+page=p1@127.0.0.1/explicit,+k=v1@127.0.0.1/explicit,-k=v1@127.0.0.1/explicit");
}

}  // namespace
}  // namespace vesk::testing
