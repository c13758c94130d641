// The password manager's script in the real engine: a page of 2 000 inputs
// (a long form with a sign-in at its end) loaded in a view with and without
// it, from load_url to the load finished. The difference is what the
// script adds to a page load.
// Run under a display: xvfb-run -a build/bench_login_detect
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include "gtk_spin.h"

#include <string>

#include "main/pages/scripts.h"
#include "platform/gtk/gtk_platform.h"

namespace vesk {
namespace {

std::string big_form() {
  std::string html = "<html><body><form>";
  for (int i = 0; i < 1998; ++i) html += "<input name=f" + std::to_string(i) + " value=v" + std::to_string(i) + ">";
  html += "<input name=username autocomplete=username><input type=password name=password></form></body></html>";
  return html;
}

void PageWith2000Inputs(benchmark::State& st) {
  static gtk::GtkPlatform* platform = [] {
    gtk_init();
    return new gtk::GtkPlatform();
  }();
  static std::string page = big_form();
  auto web = std::move(*platform->create_web_context(
      std::filesystem::temp_directory_path() / "vesk-bench-login", [](const SchemeRequest&) {
        SchemeResponse r;
        r.status = 200;
        r.headers = {{"Content-Type", "text/html; charset=utf-8"}};
        r.body = page;
        return r;
      }));
  bool loaded = false;
  ViewSpec options;
  options.kind = ViewKind::Content;
  options.visible = true;
  options.bounds = {0, 0, 800, 600};
  if (st.range(0) != 0) options.login_script = login_script();
  options.handlers.on_load = [&](bool started, std::string) { if (!started) loaded = true; };
  auto view = std::move(*web->create_view(std::move(options)));
  int n = 0;
  for (auto _ : st) {
    loaded = false;
    view->load_url("http://vesk.localhost/form-" + std::to_string(n++));
    if (!spin_until([&] { return loaded; })) st.SkipWithError("the page never loaded");
  }
}
BENCHMARK(PageWith2000Inputs)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace vesk
