#include <gtest/gtest.h>

#include "cleanup/origins.h"

namespace vesk {
namespace {

TEST(Origins, WhatAnAddressRecords) {
  struct Case {
    const char* url;
    bool private_tab;
    std::optional<std::string> origin;
  } cases[] = {
      {"https://www.example.com/a/b?q=1#f", false, "https://www.example.com"},
      {"http://example.com/", false, "http://example.com"},
      {"https://example.com:443/", false, "https://example.com"},
      {"http://example.com:80/", false, "http://example.com"},
      {"https://example.com:8443/x", false, "https://example.com:8443"},
      {"http://example.com:443/", false, "http://example.com:443"},
      {"https://user:pw@Example.COM/", false, "https://example.com"},
      {"https://bücher.de/", false, "https://xn--bcher-kva.de"},
      {"http://127.0.0.1:8000/", false, "http://127.0.0.1:8000"},
      {"http://[::1]/", false, "http://[::1]"},
      {"https://www.example.com/", true, std::nullopt},  // private tab
      {"http://vesk.localhost/start", false, std::nullopt},
      {"http://vesk.localhost/reglages", false, std::nullopt},
      {"https://vesk.localhost/", false, std::nullopt},
      {"http://vesk.localhost.example.com/", false, "http://vesk.localhost.example.com"},
      {"about:blank", false, std::nullopt},
      {"file:///home/me/a.html", false, std::nullopt},
      {"data:text/html,hi", false, std::nullopt},
      {"javascript:alert(1)", false, std::nullopt},
      {"ftp://example.com/", false, std::nullopt},
      {"blob:https://example.com/1", false, std::nullopt},
      {"vesk://coffre", false, std::nullopt},
      {"", false, std::nullopt},
      {"not an address", false, std::nullopt},
  };
  // A long address still records its short origin.
  const std::string long_url = "https://a.example/?q=" + std::string(200000, 'x');
  EXPECT_EQ(origin_to_record(long_url, false), "https://a.example");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(origin_to_record(c.url, c.private_tab), c.origin);
    if (c.origin) {
      EXPECT_TRUE(is_recordable_origin(*c.origin));
    }
  }
}

TEST(Origins, RecordingDeDuplicatesAndMarksTheRecordChanged) {
  CleanupRecord r;
  EXPECT_TRUE(record_visit(r, "https://a.example/x", false));
  EXPECT_TRUE(r.dirty);
  r.dirty = false;
  EXPECT_FALSE(record_visit(r, "https://a.example/y?z", false));
  EXPECT_FALSE(record_visit(r, "https://a.example:443/", false));
  EXPECT_FALSE(record_visit(r, "https://b.example/", true));
  EXPECT_FALSE(record_visit(r, "http://vesk.localhost/start", false));
  EXPECT_FALSE(r.dirty);
  EXPECT_TRUE(record_visit(r, "http://a.example/", false));
  EXPECT_EQ(r.origins, (std::set<std::string>{"http://a.example", "https://a.example"}));
}

TEST(Origins, AFullRecordTakesNoMore) {
  CleanupRecord r;
  for (std::size_t i = 0; i < kMaxRecordedOrigins; ++i) r.origins.insert("https://s" + std::to_string(i) + ".example");
  EXPECT_FALSE(record_visit(r, "https://new.example/", false));
  EXPECT_EQ(r.origins.size(), kMaxRecordedOrigins);
  EXPECT_FALSE(r.dirty);
}

TEST(Origins, SitesOfOriginsAndAddresses) {
  EXPECT_EQ(site_of_origin("https://mail.example.co.uk"), "example.co.uk");
  EXPECT_EQ(site_of_origin("http://10.0.0.1:8080"), "10.0.0.1");
  EXPECT_EQ(site_of_origin("null"), "");
  EXPECT_EQ(site_of_address("https://www.youtube.com/watch?v=1"), "youtube.com");
  EXPECT_EQ(site_of_address("http://vesk.localhost/start"), "");
  EXPECT_EQ(site_of_address(""), "");
}

}  // namespace
}  // namespace vesk
