// The web-platform-tests URL tables, run whole: every browser engine is
// held to these, and so is our parser.
#include <gtest/gtest.h>

#include <string>

#include "unit/util/wpt_json.h"
#include "util/url/percent_encode.h"
#include "util/url/url.h"

namespace vesk {
namespace {

// An absent key and a value that is not a string both give an empty string, so a null in the table
// reads as "".
std::string field(const Json& c, const char* key) {
  return c.contains(key) && c[key].is_string() ? c[key].get<std::string>() : std::string();
}

// Empty when the case passes, else what went wrong.
std::string run_case(const Json& c) {
  const std::string input = field(c, "input");
  std::optional<Url> base;
  // A null or absent base leaves the optional empty, and parse_url then gets a null pointer
  // instead of a base address.
  if (c.contains("base") && c["base"].is_string()) {
    auto b = parse_url(c["base"].get<std::string>());
    if (!b) return "base does not parse";
    base = std::move(*b);
  }
  auto got = parse_url(input, base ? &*base : nullptr);
  // A case marked as a failure has no parts to compare, so it ends here either way. Past the next
  // line, got is known to hold an address.
  if (c.value("failure", false)) return got ? "parsed as " + got->href() + ", expected failure" : "";
  if (!got) return "failed: " + got.error();
  struct Part {
    const char* key;
    std::string value;
  };
  const Part parts[] = {
      {"href", got->href()},         {"protocol", got->protocol()}, {"username", got->username},
      {"password", got->password},   {"host", got->host_and_port()}, {"hostname", got->hostname()},
      {"port", got->port_text()},    {"pathname", got->pathname()}, {"search", got->search()},
      {"hash", got->hash()},         {"origin", got->origin()},
  };
  // Every mismatch is collected before returning, so one failure message shows all the parts that
  // differ.
  std::string wrong;
  for (const auto& p : parts) {
    // A case need not list every part; those it leaves out are not compared, because field() would
    // turn them into an expected "".
    if (!c.contains(p.key)) continue;
    if (field(c, p.key) != p.value)
      wrong += std::string(p.key) + "='" + p.value + "' expected '" + field(c, p.key) + "' ";
  }
  return wrong;
}

TEST(UrlParser, PassesTheWebPlatformTestsTable) {
  auto table = testing::read_wpt_table(VESK_TEST_DATA "/url/urltestdata.json");
  ASSERT_TRUE(table && table->is_array());
  int total = 0;
  int passed = 0;
  for (const auto& c : *table) {
    if (!c.is_object()) continue;  // comments between the cases
    ++total;
    std::string wrong = run_case(c);
    if (wrong.empty()) {
      ++passed;
    } else {
      // ADD_FAILURE records the case and lets the loop go on, so one run reports all the failing
      // cases.
      ADD_FAILURE() << "input '" << field(c, "input") << "' base '" << field(c, "base")
                    << "': " << wrong;
    }
  }
  RecordProperty("passed", passed);
  RecordProperty("total", total);
  std::printf("urltestdata.json: %d of %d cases pass\n", passed, total);
  // With an empty table the loop would report nothing and the test would pass, so a minimum count
  // is required as well.
  EXPECT_GT(total, 500);
}

TEST(UrlParser, PassesTheIdnaTable) {
  auto table = testing::read_wpt_table(VESK_TEST_DATA "/url/IdnaTestV2.json");
  ASSERT_TRUE(table && table->is_array());
  int total = 0;
  int passed = 0;
  for (const auto& c : *table) {
    if (!c.is_object()) continue;
    const std::string input = field(c, "input");
    if (input.empty()) continue;  // an empty host cannot be written in an address
    ++total;
    // As the table's own runner does: characters that end a host are
    // percent-encoded so that they reach the host parser.
    std::string host;
    // For example "a?b" is written as "a%3Fb". Left bare, the "?" would end the host at "a" and
    // the case would test a different name.
    for (char ch : input) {
      if (ch == ':' || ch == '/' || ch == '?' || ch == '#' || ch == '\\') {
        host += url::percent_encode(std::string_view(&ch, 1), url::EncodeSet::Component);
      } else {
        host.push_back(ch);
      }
    }
    auto got = parse_url("https://" + host + "/x");
    std::string wrong;
    // A null output means that the name must be refused. It has to be told apart here, since
    // field() would give "" for it.
    if (c["output"].is_null()) {
      if (got) wrong = "host '" + got->hostname() + "', expected failure";
    } else {
      const std::string want = field(c, "output");
      if (!got) {
        // The whole address is compared as well as the host name, so a host that spilled into the
        // port, path or query is caught too.
        wrong = "failed: " + got.error();
      } else if (got->hostname() != want || got->href() != "https://" + want + "/x") {
        wrong = "host '" + got->hostname() + "' expected '" + want + "'";
      }
    }
    if (wrong.empty()) {
      ++passed;
    } else {
      ADD_FAILURE() << "input '" << input << "' (" << field(c, "comment") << "): " << wrong;
    }
  }
  RecordProperty("passed", passed);
  RecordProperty("total", total);
  std::printf("IdnaTestV2.json: %d of %d cases pass\n", passed, total);
  EXPECT_GT(total, 1500);
}

}  // namespace
}  // namespace vesk
