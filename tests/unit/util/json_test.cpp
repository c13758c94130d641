/*
 * Feeds parse_json text that must be refused, such as duplicate keys, trailing words and very deep
 * nesting, next to close neighbours that must be accepted. A last test checks that json_for_script
 * output can sit in a script element and still parses back to the same value.
 */
#include <gtest/gtest.h>

#include "util/json.h"

namespace vesk {

TEST(ParseJson, RefusesWhatOutsideInputMustNotCarry) {
  struct Case { const char* text; bool ok; };
  const Case cases[] = {
      {R"({"a":1,"b":[1,2,{"c":null}]})", true},
      {R"({"a":1,"a":2})", false},                // duplicate key
      {R"({"a":{"x":1,"x":1}})", false},          // duplicate key, nested
      {R"([{"x":1},{"x":1}])", true},             // same key in sibling objects
      {"not json", false},
      {"", false},
      {R"({"a":1} trailing)", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_json(c.text).has_value(), c.ok) << c.text;
}

TEST(ParseJson, LimitsNesting) {
  std::string deep(100000, '[');
  // The brackets are balanced, so depth is the only reason left to refuse this text.
  EXPECT_FALSE(parse_json(deep + std::string(100000, ']')).has_value());
  std::string ok(10, '[');
  EXPECT_TRUE(parse_json(ok + std::string(10, ']')).has_value());
}

TEST(JsonForScript, NeverClosesTheScriptElement) {
  Json j = {{"name", "</script><script>alert(1)</script>"}};
  std::string out = json_for_script(j);
  EXPECT_EQ(out.find("</"), std::string::npos);
  EXPECT_EQ(Json::parse(out)["name"], "</script><script>alert(1)</script>");
}

}  // namespace vesk
