/*
 * Checks that JsonReader::parse accepts any JSON value except a bare null and refuses malformed
 * text, nesting deeper than kMaxDepth and any raw NUL byte. A failed parse also clears the
 * document parsed before it. Queries take paths with '.' for members and [n] for zero-based
 * indices. getText, getJson, typeOf and count answer a missing or invalid path with "", "", Absent
 * (0) and 0. The fixture parses one document in SetUp that each TEST_F then queries.
 */
#include "data/json_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "data/text.h"

namespace {

// Each case gets a fresh reader, so no case depends on an earlier one; refused are a bare null, a
// truncated object, unquoted or single-quoted keys, a trailing comma and two values in a row.
TEST(JsonReaderParse, AcceptsJsonValuesOtherThanNull) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"a":1})", true}, {"[1,2]", true},    {"\"text\"", true}, {"0", true},
      {" true ", true},     {"null", false},    {"", false},        {"{\"a\":", false},
      {"{a:1}", false},     {"{'a':1}", false}, {"[1,]", false},    {"{} {}", false},
  };
  for (const auto& [input, ok] : cases) {
    JsonReader r;
    EXPECT_EQ(r.parse(input), ok) << input;
  }
}

TEST(JsonReaderParse, FailedParseDropsThePreviousDocument) {
  JsonReader r;
  ASSERT_TRUE(r.parse(R"({"a":"x"})"));
  EXPECT_EQ(r.getText("a"), "x");
  EXPECT_FALSE(r.parse("not json"));
  // After the refused parse every query answers as if nothing had ever been parsed.
  EXPECT_EQ(r.getText("a"), "");
  EXPECT_EQ(r.getJson("a"), "");
  EXPECT_EQ(r.count(""), 0);
  EXPECT_EQ(r.typeOf("a"), JsonReader::Absent);
}

// A reply nested absurdly deep (it reaches the reader over plain HTTP at
// sign-in) is refused instead of crashing the reading back; brackets inside
// strings do not count, and ordinary depths still parse.
TEST(JsonReaderParse, DocumentsNestedTooDeepAreRefused) {
  // Even levels open "[" and odd levels open {"k":, and closing walks from depth-1 down to 0 so
  // each bracket matches; depth 3 gives [{"k":[1]}].
  auto nested = [](int depth, const std::string& inner = "1") {
    std::string open, close;
    for (int i = 0; i < depth; ++i) open += i % 2 ? "{\"k\":" : "[";
    for (int i = depth - 1; i >= 0; --i) close += i % 2 ? "}" : "]";
    return open + inner + close;
  };
  JsonReader r;
  EXPECT_FALSE(r.parse(nested(100000)));
  EXPECT_FALSE(r.parse(std::string(100000, '[')));  // not even closed
  // The limit is inclusive: exactly kMaxDepth levels parse and one more is refused.
  EXPECT_FALSE(r.parse(nested(JsonReader::kMaxDepth + 1)));
  ASSERT_TRUE(r.parse(nested(JsonReader::kMaxDepth)));
  EXPECT_FALSE(r.getJson("").empty());
  // Brackets in a string are text.
  ASSERT_TRUE(r.parse("{\"s\":\"" + std::string(1000, '[') + "\\\"]\"}"));
  EXPECT_EQ(r.getText("s"), std::string(1000, '[') + "\"]");
}

// A NUL byte anywhere refuses the document, also after a complete value:
// one JSON parser stops at it and another reads on.
TEST(JsonReaderParse, ANulByteRefusesTheDocument) {
  JsonReader r;
  // Lengths are passed explicitly so each embedded NUL stays in the string: NUL after a value,
  // after an object, inside a string, and between values.
  for (const std::string& text :
       {std::string("1\0", 2), std::string("{\"a\":1}\0", 8), std::string("[\"a\0b\"]", 7),
        std::string("1\0\t1\0\tER[[[[msg[[[", 17)}) {
    EXPECT_FALSE(r.parse(text)) << text.size();
  }
  EXPECT_TRUE(r.parse("[\"a\\u0000b\"]"));  // an escaped NUL is a character of a string
}

TEST(JsonReaderParse, QueriesWithoutADocumentAreEmpty) {
  JsonReader r;
  EXPECT_EQ(r.getText("a"), "");
  EXPECT_EQ(r.getJson(""), "");
  EXPECT_EQ(r.count("a"), 0);
  // 0 is the same code as Absent, as TypeCodes shows.
  EXPECT_EQ(r.typeOf(""), 0);
}

// An ASSERT failing in SetUp ends the test, so no TEST_F queries a half-parsed document.
class JsonReaderDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(r.parse(R"({
      "msg": [{"content": "你好"}, {"content": "第二条", "n": [10, 20]}],
      "data": {"ip": "1.2.3.4", "city": "上海"},
      "diary": "d",
      "name": "张三",
      "quote": "a\"b\\c\n",
      "n": 100, "f": 12.5, "neg": -7,
      "id": 9007199254740993, "uid": 18446744073709551615,
      "t": true, "no": false, "z": null, "empty": {}, "none": []
    })"));
  }
  JsonReader r;
};

// Surrounding spaces in path parts are ignored, numbers come back as their JSON text, null as "",
// and an object as compact JSON with its keys reordered, here city before ip; 9007199254740993 is
// 2^53+1, which a double cannot hold.
TEST_F(JsonReaderDoc, GetTextFollowsPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"msg[0].content", "你好"},
      {"msg[1].content", "第二条"},
      {"msg[1].n[1]", "20"},
      {"data.ip", "1.2.3.4"},
      {" data . city ", "上海"},
      {"diary ", "d"},
      {"name", "张三"},
      {"quote", "a\"b\\c\n"},
      {"n", "100"},
      {"f", "12.5"},
      {"neg", "-7"},
      {"id", "9007199254740993"},  // ids are kept exactly, not rounded
      {"uid", "18446744073709551615"},
      {"t", "true"},
      {"no", "false"},
      {"z", ""},
      {"data", R"({"city":"上海","ip":"1.2.3.4"})"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(r.getText(path), expected) << path;
}

TEST_F(JsonReaderDoc, InvalidOrMissingPathsAreAbsent) {
  // Each path fails differently: the wrong container kind, an index past the end, negative or
  // non-numeric, an unclosed bracket, text after it, an empty segment, or an index too large.
  const char* paths[] = {"missing",  "msg[2].content", "msg[0].missing", "msg.content",
                         "data[0]",  "n[0]",           "data.ip.x",      "msg[x]",
                         "msg[-1]",  "msg[0",          "msg[0]x",        "data.",
                         "data..ip", ".data",          "msg[]",          "msg[99999999999]"};
  for (const char* path : paths) {
    EXPECT_EQ(r.getText(path), "") << path;
    EXPECT_EQ(r.getJson(path), "") << path;
    EXPECT_EQ(r.typeOf(path), JsonReader::Absent) << path;
    EXPECT_EQ(r.count(path), 0) << path;
  }
}

TEST_F(JsonReaderDoc, GetJsonIsCompactWithNonAsciiKept) {
  EXPECT_EQ(r.getJson("name"), "\"张三\"");
  EXPECT_EQ(text::gbkLength(r.getJson("name")), 6u);  // two characters and two quotes
  EXPECT_EQ(r.getJson("quote"), R"("a\"b\\c\n")");
  EXPECT_EQ(r.getJson("msg[1]"), R"({"content":"第二条","n":[10,20]})");
  EXPECT_EQ(r.getJson("n"), "100");
  EXPECT_EQ(r.getJson("f"), "12.5");
  EXPECT_EQ(r.getJson("id"), "9007199254740993");
  EXPECT_EQ(r.getJson("t"), "true");
  EXPECT_EQ(r.getJson("z"), "null");
  EXPECT_EQ(r.getJson("empty"), "{}");
}

TEST_F(JsonReaderDoc, TypeCodes) {
  // Codes are 0 for missing or null, 1 for boolean, 2 for number (even uid, beyond signed 64
  // bits), 4 for object, 5 for array and 6 for string; the empty path is the root.
  const std::pair<const char*, int> cases[] = {
      {"missing", 0}, {"z", 0},     {"t", 1},   {"no", 1},   {"n", 2},    {"f", 2}, {"uid", 2},
      {"data", 4},    {"empty", 4}, {"msg", 5}, {"none", 5}, {"name", 6}, {"", 4},
  };
  for (const auto& [path, code] : cases) EXPECT_EQ(r.typeOf(path), code) << path;
}

// count is members of an object or elements of an array, and 0 for a string or number.
TEST_F(JsonReaderDoc, CountsMembersAndElements) {
  EXPECT_EQ(r.count("msg"), 2);
  EXPECT_EQ(r.count("msg[1]"), 2);
  EXPECT_EQ(r.count("data"), 2);
  EXPECT_EQ(r.count("empty"), 0);
  EXPECT_EQ(r.count("name"), 0);
  EXPECT_EQ(r.count("n"), 0);
}

TEST(JsonReaderRootArray, PathsStartingWithABracketApplyToTheRoot) {
  JsonReader r;
  ASSERT_TRUE(r.parse(R"([{"id":7,"name":"鲜奶"},{"id":8,"name":"酸奶"}])"));
  EXPECT_EQ(r.count(""), 2);
  EXPECT_EQ(r.typeOf(""), JsonReader::Array);
  EXPECT_EQ(r.getText("[1].name"), "酸奶");
  EXPECT_EQ(r.getText("[0].id"), "7");
  EXPECT_EQ(r.getText("[2].name"), "");
  EXPECT_EQ(r.getText("name"), "");  // a member of the root: an array has none
}

// 123456789.123456789 has nine integer digits, so four decimals remain and give .1235;
// 9999999999999.9 rounded to 13 digits carries to 10000000000000, and -0.0 loses its sign.
TEST(JsonReaderNumbers, FloatsHaveAtMostThirteenSignificantDigitsAndNoExponent) {
  const std::pair<const char*, const char*> cases[] = {
      {"12.5", "12.5"},
      {"100.0", "100"},
      {"0.30000000000000004", "0.3"},
      {"-2.50", "-2.5"},
      {"1e2", "100"},
      {"1e20", "100000000000000000000"},
      {"1.5e-7", "0.00000015"},
      {"123456789.123456789", "123456789.1235"},
      {"0.1234567890123456", "0.1234567890123"},
      {"9999999999999.9", "10000000000000"},  // rounding carries into a new digit
      {"0.0", "0"},
      {"-0.0", "0"},
  };
  for (const auto& [json, expected] : cases) {
    JsonReader r;
    ASSERT_TRUE(r.parse(std::string(R"({"v":)") + json + "}")) << json;
    EXPECT_EQ(r.getText("v"), expected) << json;
    EXPECT_EQ(r.typeOf("v"), JsonReader::Number) << json;
  }
}

}  // namespace
