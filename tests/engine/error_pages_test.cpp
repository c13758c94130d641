// Failed loads in the real engine: each failure is named, the program's own
// page takes the failed page's place (retry reloads it), certificate faults
// can be passed for one host of one session, pages keep the web's canvas,
// and the engine's own texts follow the interface language.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "engine_fixture.h"
#include "loopback_server.h"
#include "main/errors/error_page.h"
#include "main/errors/error_texts.h"
#include "main/views/page_canvas.h"
#include "settings/i18n/language.h"
#include "tls_server.h"

namespace vesk {
namespace {

using testing::LoopbackServer;
using testing::spin_until;
using testing::TlsServer;

// Each test loads an address or a piece of HTML in a real engine view, served by small local
// servers, and checks what the view reports. content_view wires the view's handlers into a Heard,
// the single record a test reads. Those handlers run only while the GLib loop turns, so a test
// starts an action, calls spin_until on a field of Heard, and asserts after that. Fields keep
// their old values between steps, so a test clears one before waiting on it again. Colours are
// read from a snapshot of the view, since Heard says nothing of what was painted.
class ErrorPages : public testing::EngineTest {
 protected:
  // What a content view reports, as the core would hear it.
  struct Heard {
    // Appended in order of arrival: front() is the first load's failure, and the size tells
    // whether a retry failed again.
    std::vector<LoadFailure> failures;
    std::vector<std::string> commits;
    PageState state;
    std::vector<std::string> navigations, messages;
    std::string title;
    // Goes back to false when a load starts, so true means that the latest reported load has
    // ended, whether or not it succeeded.
    bool finished = false;
  };
  View* content_view(Heard& h, bool private_mode = false) {
    ViewSpec options;
    options.kind = ViewKind::Content;
    options.private_mode = private_mode;
    // Black to begin with, so a white pixel read later cannot be the starting colour.
    options.background = Rgb{0, 0, 0};
    options.handlers = {
        .on_message = [&h](std::string m) { h.messages.push_back(std::move(m)); },
        .on_navigation = [&h](const std::string& u) { h.navigations.push_back(u); return true; },
        .on_title = [&h](std::string t) { h.title = std::move(t); },
        .on_load = [&h](bool started, std::string) { h.finished = !started; },
        .on_page_state = [&h](PageState s) { h.state = s; },
        .on_committed = [&h](std::string u) { h.commits.push_back(std::move(u)); },
        .on_load_failed = [&h](LoadFailure f) { h.failures.push_back(std::move(f)); },
    };
    return add_view(std::move(options));
  }
  // Goes through the same error_words as the page, so the tests compare titles without repeating
  // the wording here.
  static std::string title_in(std::string_view lang, const LoadFailure& f) {
    return translate_to(lang, error_words(f).title);
  }
};

// A port nothing listens on.
int closed_port() {
  // Binding first yields a port that was free; once the socket is closed nobody accepts there and
  // a connection is refused.
  testing::LoopbackSocket s = testing::bind_loopback();
  ::close(s.fd);
  return s.port;
}

// The colour at a point of what the view shows, given as fractions of its
// width and height.
std::optional<Rgb> pixel_at(View& view, double fx, double fy) {
  GdkTexture* texture = nullptr;
  bool done = false;
  // The callback is a plain C function pointer and cannot capture, so the addresses of both locals
  // travel through its user data.
  struct Out { GdkTexture** texture; bool* done; } out{&texture, &done};
  webkit_web_view_get_snapshot(gtk::engine_view_of(view), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE,
                               nullptr, [](GObject* web, GAsyncResult* r, gpointer data) {
    auto* o = static_cast<Out*>(data);
    *o->texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(web), r, nullptr);
    *o->done = true;
  }, &out);
  // Two ways to nullopt: the snapshot did not come within the time limit, or it ended in an error
  // and left the texture null.
  if (!spin_until([&] { return done; }) || !texture) return std::nullopt;
  int w = gdk_texture_get_width(texture), h = gdk_texture_get_height(texture);
  // Four bytes a pixel with no padding between rows: a 400 by 300 texture needs 480000 bytes, and
  // the stride passed below is 1600.
  std::vector<guchar> pixels(static_cast<std::size_t>(w) * h * 4);
  gdk_texture_download(texture, pixels.data(), static_cast<gsize>(w) * 4);
  g_object_unref(texture);
  // Fractions are cut down to whole pixels: (0.05, 0.05) of 400 by 300 is x 20, y 15, at byte (15
  // * 400 + 20) * 4 = 24080. Both must stay below 1, as 1.0 would give a row past the end of the
  // buffer.
  auto x = static_cast<std::size_t>(w * fx), y = static_cast<std::size_t>(h * fy);
  const guchar* p = &pixels[(y * w + x) * 4];  // B, G, R, A
  return Rgb{p[2], p[1], p[0]};
}

// The pages measured here have one short line of text at the top, so the centre shows bare canvas.
std::optional<Rgb> centre_pixel(View& view) { return pixel_at(view, 0.5, 0.5); }

TEST_F(ErrorPages, APageWithoutBackgroundIsWhiteInADarkLookAndOwnPagesKeepTheLook) {
  LoopbackServer server({{"/plain", {.body = "<!doctype html><title>plain</title><p>text</p>"}}});
  const Palette dark = builtin_palette("noir");
  Heard h;
  View* v = content_view(h);
  // The core's answer to each commit.
  auto follow = [&] {
    // Clearing the list afterwards means the next call applies only the commits of the page loaded
    // since.
    for (auto& url : h.commits) v->set_background(page_canvas(url, dark));
    h.commits.clear();
  };
  v->load_url(server.base() + "/plain");
  ASSERT_TRUE(spin_until([&] { return h.finished && h.title == "plain"; }));
  follow();
  auto web = centre_pixel(*v);
  ASSERT_TRUE(web);
  EXPECT_EQ(*web, kWebCanvas);

  // Still true from the first page; without the reset the next wait would rest on the title alone.
  h.finished = false;
  // Also has no background of its own. What differs is the address, from which page_canvas picks
  // the palette's colour instead of the web's white.
  v->load_html("<!doctype html><title>own</title><p>text</p>", "http://vesk.localhost/start");
  ASSERT_TRUE(spin_until([&] { return h.finished && h.title == "own"; }));
  follow();
  auto own = centre_pixel(*v);
  ASSERT_TRUE(own);
  EXPECT_EQ(*own, dark.page_bg);
}

TEST_F(ErrorPages, EachLocalFailureIsNamedAndShowsOurPageInTheInterfaceLanguage) {
  // Redirects to itself, so the load can only end at the engine's limit on redirects.
  LoopbackServer server({{"/loop", {.body = "", .extra_headers = "Location: /loop\r\n", .status = "302 Found"}}});
  struct Case { std::string url; LoadError want; };
  // The names under .invalid are reserved and never resolve, so the second case needs no network.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/", LoadError::Refused},
      {"http://nothing-here.invalid/", LoadError::UnknownHost},
      {server.base() + "/loop", LoadError::TooManyRedirects},
  };
  const Palette look = builtin_palette("graphite");
  for (const auto& c : cases) {
    // A new record and view for each case, so that the failure counts below start from zero.
    Heard h;
    View* v = content_view(h);
    v->load_url(c.url);
    ASSERT_TRUE(spin_until([&] { return !h.failures.empty(); })) << c.url;
    // A copy, because the retry appends to the vector and may move its elements.
    const LoadFailure f = h.failures.front();
    EXPECT_EQ(f.url, c.url);
    EXPECT_EQ(static_cast<int>(f.error), static_cast<int>(c.want)) << c.url;
    for (const char* lang : {"fr", "en"}) {
      // Emptied for each language, or the English round could be satisfied by what the French one
      // left behind.
      h.title.clear();
      h.commits.clear();
      v->show_error_page(error_page_html(f, look, lang, ""), f.url);
      ASSERT_TRUE(spin_until([&] { return h.title == title_in(lang, f); })) << lang << " " << c.url << ": " << h.title;
      ASSERT_TRUE(spin_until([&] { return !h.commits.empty(); }));
      EXPECT_EQ(h.commits.back(), c.url) << "the page stands at the failed address";
      EXPECT_EQ(v->url(), c.url);
    }
    // If both titles were equal, the waits above would not prove that the language was followed.
    EXPECT_NE(title_in("fr", f), title_in("en", f));
    // Never cleared in this case, so it covers the first load_url as well as both showings of the
    // page.
    EXPECT_TRUE(h.navigations.empty()) << "our page is no navigation of the tab";
    // Retry loads the failed address again.
    v->eval("document.getElementById('retry').click()");
    // One failure from the first load and one from the click; showing the error page twice must
    // add none.
    ASSERT_TRUE(spin_until([&] { return h.failures.size() == 2; })) << c.url;
    EXPECT_EQ(h.failures.back().url, c.url);
  }
}

TEST_F(ErrorPages, AnErrorPageShownTakesANewLookWithoutReloading) {
  Heard h;
  View* v = content_view(h);
  const std::string url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/";
  v->load_url(url);
  ASSERT_TRUE(spin_until([&] { return !h.failures.empty(); }));
  const Palette dark = builtin_palette("noir"), light = builtin_palette("papier");
  v->show_error_page(error_page_html(h.failures.front(), dark, "fr", ""), url);
  ASSERT_TRUE(spin_until([&] { return h.title == title_in("fr", h.failures.front()); }));
  // Polled, since the title can arrive before the page is painted. The point near the corner shows
  // the page's background.
  ASSERT_TRUE(spin_until([&] { auto p = pixel_at(*v, 0.05, 0.05); return p && *p == dark.page_bg; }));
  // From here on, a commit could only mean that the page was loaded again.
  h.commits.clear();
  v->eval(error_page_look_script(light));
  EXPECT_TRUE(spin_until([&] { auto p = pixel_at(*v, 0.05, 0.05); return p && *p == light.page_bg; }));
  EXPECT_TRUE(h.commits.empty()) << "the page was not loaded again";
}

TEST_F(ErrorPages, ACertificateFaultIsPassedForThatHostOfThatSessionOnly) {
  TlsServer server(std::string(VESK_TEST_DATA) + "/tls/self-signed.pem", "<!doctype html><title>behind</title>");
  TlsServer expired(std::string(VESK_TEST_DATA) + "/tls/expired.pem", "<!doctype html><title>old</title>");
  ASSERT_TRUE(server.ready() && expired.ready()) << "glib-networking gives GIO its TLS";
  const std::string url = server.url();
  Heard h;
  View* v = content_view(h);
  v->load_url(url);
  ASSERT_TRUE(spin_until([&] { return !h.failures.empty(); }));
  EXPECT_EQ(static_cast<int>(h.failures[0].error), static_cast<int>(LoadError::Certificate));
  EXPECT_EQ(static_cast<int>(h.failures[0].cert), static_cast<int>(CertProblem::UnknownIssuer));
  // The refusal came before any page was handed out, which makes the count of 1 at the end
  // meaningful.
  EXPECT_EQ(server.served(), 0);

  // The page's button speaks through the bridge, with its token.
  set_active_language("en");
  v->show_error_page(error_page_html(h.failures[0], builtin_palette("noir"), "en", "00ff"), url);
  ASSERT_TRUE(spin_until([&] { return h.title == translate_to("en", error_texts::kCertTitle); })) << h.title;
  v->eval("document.getElementById('go').click()");
  ASSERT_TRUE(spin_until([&] { return !h.messages.empty(); }));
  EXPECT_EQ(Json::parse(h.messages.back()), Json({{"t", "cert.continue"}, {"k", "00ff"}}));

  v->allow_certificate("https://another.example/");  // not what failed: nothing
  // No load_url follows: allowing the certificate has to load the failed address again by itself.
  v->allow_certificate(url);
  ASSERT_TRUE(spin_until([&] { return h.title == "behind"; }));
  EXPECT_EQ(h.commits.back(), url);
  EXPECT_FALSE(h.state.secure) << "a page behind a certificate let through is not secure";

  // The same server under another name, or from a private view's session,
  // is refused again.
  for (bool private_mode : {false, true}) {
    Heard other;
    View* o = content_view(other, private_mode);
    // Each round changes one thing: first the host name in an ordinary view, then the session with
    // the very address that was allowed.
    o->load_url(private_mode ? url : server.url("localhost"));
    ASSERT_TRUE(spin_until([&] { return !other.failures.empty(); })) << private_mode;
    EXPECT_EQ(static_cast<int>(other.failures[0].error), static_cast<int>(LoadError::Certificate));
  }
  // The one page served is the load that was let through; neither refused view got any.
  EXPECT_EQ(server.served(), 1);

  Heard old;
  content_view(old)->load_url(expired.url());
  ASSERT_TRUE(spin_until([&] { return !old.failures.empty(); }));
  EXPECT_EQ(static_cast<int>(old.failures[0].cert), static_cast<int>(CertProblem::Expired));
}

// Form messages are the engine's own texts, drawn in its web process.
TEST_F(ErrorPages, TheEnginesOwnTextsFollowTheInterfaceLanguage) {
  platform.system().set_engine_language("fr");
  Heard h;
  View* v = content_view(h);
  // A required field left empty fails validation, and its message is the engine's own text.
  // Copying it into the title brings it to on_title without drawing a form.
  v->load_html("<!doctype html><script>var i = document.createElement('input'); i.required = true;"
               "document.title = i.validationMessage;</script>", "https://example.org/");
  ASSERT_TRUE(spin_until([&] { return !h.title.empty(); }));
  EXPECT_EQ(h.title, "Remplir ce champ");
}

// A download the view itself asks for (as its context menu's "Download
// linked file" and "Save image as" do) goes where the core says; a page
// turned into a download is not reported as a failure.
TEST_F(ErrorPages, DownloadsAskedOfTheViewGoThroughTheCoresDestination) {
  LoopbackServer server({
      {"/pic.png", {.content_type = "image/png", .body = "not really a png"}},
      {"/list.csv", {.content_type = "text/csv", .body = "a;b\n",
                     .extra_headers = "Content-Disposition: attachment; filename=\"list.csv\"\r\n"}},
  });
  std::vector<std::string> asked;
  std::vector<std::filesystem::path> finished;
  std::vector<std::shared_ptr<EngineDownload>> held;
  context->set_download_handlers({
      .on_start = [&](std::shared_ptr<EngineDownload> d, const std::string&) {
        asked.push_back(d->url());
        // Numbered by order of arrival: the picture goes to got-1 and the list to got-2.
        d->set_destination(root / ("got-" + std::to_string(asked.size())));
        // A raw pointer, because a shared one kept in the download's own callback would make the
        // download hold itself alive. It is taken before d is moved away.
        EngineDownload* raw = d.get();
        // The checks below count on one call per download; a second one for the picture would
        // break the comparison with got-1.
        d->on_change([&, raw] { finished.push_back(raw->status().path); });
        // Keeps the download alive after on_start returns.
        held.push_back(std::move(d));
      },
  });
  Heard h;
  View* v = content_view(h);
  WebKitDownload* d = webkit_web_view_download_uri(gtk::engine_view_of(*v), (server.base() + "/pic.png").c_str());
  ASSERT_TRUE(spin_until([&] { return !finished.empty(); }));
  // The call hands its caller a reference, which is released here once the download has finished.
  g_object_unref(d);
  EXPECT_EQ(asked, std::vector<std::string>{server.base() + "/pic.png"});
  EXPECT_EQ(finished, std::vector<std::filesystem::path>{root / "got-1"});

  // A page turned into a download is no failed load.
  v->load_url(server.base() + "/list.csv");
  ASSERT_TRUE(spin_until([&] { return finished.size() == 2; }));
  // The condition is never true, so this turns the loop for the full 300 ms and gives a late
  // failure report time to arrive.
  spin_until([] { return false; }, 300);
  EXPECT_TRUE(h.failures.empty());
}

}  // namespace
}  // namespace vesk
