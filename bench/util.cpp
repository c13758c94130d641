// Per-call cost of the address helpers on a mixed corpus: what a person
// types, the hosts the cleanup and the vault key, links people copy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "util/address.h"
#include "util/clean_link.h"
#include "util/site.h"
#include "util/url/url.h"

namespace {

// Times single calls of the address functions over three fixed lists. Each benchmark takes one
// entry per iteration and goes round its list, so the figure is an average over the mix, not the
// cost of one input. DoNotOptimize keeps the compiler from dropping results nobody reads. Changing
// a list therefore shifts the averages and breaks comparison with earlier figures.
const std::vector<std::string> kTyped = {
    "example.com",
    "https://www.example.org/path/to/page?x=1#top",
    "meteo paris demain",
    "localhost:3000",
    "192.168.1.1",
    "chat",
    "Example.COM/a b",
    "vesk.localhost",
    "sub.domain.example.co.uk/some/long/path/segment?query=value&other=thing",
    "   ",
    "qu'est-ce que l'été ?",
    "FILE:///C:/x",
};

// Covers the different suffix shapes: one label (example.com), two (bbc.co.uk), an exception to a
// wildcard rule (city.kobe.jp), and hosts with no suffix to find, such as IP addresses and bare
// names.
const std::vector<std::string> kHosts = {
    "mail.example.com", "www.bbc.co.uk", "example.com", "a.b.c.d.example.org", "192.168.1.1",
    "[::1]", "user.github.io", "xn--bcher-kva.de", "localhost", "shop.example.com.au",
    "www.city.kobe.jp", "intranet",
};

// Tracking parameters sit beside ones the page needs, as with utm_source and id=42. The list also
// has a link with no query, text that isn't a link, and %E9, which isn't valid UTF-8 once decoded.
const std::vector<std::string> kLinks = {
    "https://www.example.com/article?utm_source=newsletter&utm_medium=email&id=42",
    "https://www.youtube.com/watch?v=dQw4w9WgXcQ&si=abcdef&t=42",
    "https://www.amazon.fr/Some-Product/dp/B0ABCDE123/ref=sr_1_1?keywords=x&psc=1",
    "https://example.org/",
    "https://news.example.net/a/b/c?fbclid=IwAR0abc&gclid=xyz&page=2#utm_campaign",
    "https://shop.example.com/search?q=caf%E9&sort=price&mc_cid=1&mc_eid=2",
    "not a link",
    "https://open.spotify.com/track/abc?si=123&context=x",
};

void BM_AddressFor(benchmark::State& state) {
  // Looked up once outside the loop, so the engine search isn't part of the time.
  const auto& prefix = vesk::engine_by_id("ddg").search_prefix;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::address_for(kTyped[i], prefix));
    // Steps the index from 0 to 11 and back to 0, without a division in the timed loop.
    if (++i == kTyped.size()) i = 0;
  }
}
BENCHMARK(BM_AddressFor);

void BM_SiteOf(benchmark::State& state) {
  (void)vesk::site_of("warm.up");  // loads the suffix list once
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::site_of(kHosts[i]));
    if (++i == kHosts.size()) i = 0;
  }
}
BENCHMARK(BM_SiteOf);

void BM_CleanLink(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(vesk::clean_link(kLinks[i]));
    if (++i == kLinks.size()) i = 0;
  }
}
BENCHMARK(BM_CleanLink);

void BM_ParseUrl(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Runs on the same links as BM_CleanLink, so the two averages can be set side by side.
    benchmark::DoNotOptimize(vesk::parse_url(kLinks[i]));
    if (++i == kLinks.size()) i = 0;
  }
}
BENCHMARK(BM_ParseUrl);

void BM_SiteFromText(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Fed whole links, where BM_SiteOf gets bare hosts.
    benchmark::DoNotOptimize(vesk::site_from_text(kLinks[i]));
    if (++i == kLinks.size()) i = 0;
  }
}
BENCHMARK(BM_SiteFromText);

}  // namespace
