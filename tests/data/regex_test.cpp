/*
 * Exercises the Regex wrapper, which compiles and runs a pattern with execute(pattern, text,
 * options) and then keeps the results for later reads through matchCount, match, subMatch and
 * replace. Match and group indexes start at 1, and positions are 1-based byte offsets into the
 * UTF-8 text. The options ignoreCase, multiLine and global default to on, and a quote placeholder
 * is turned into a double quote unless the caller switches it off. Each execute replaces the
 * previous results, and a pattern that fails to compile clears them.
 */
#include "data/regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects whole matches 1 through matchCount, so a run with no matches gives an empty list.
std::vector<std::string> allMatches(const Regex& re) {
  std::vector<std::string> out;
  for (int i = 1; i <= re.matchCount(); ++i) out.push_back(re.match(i));
  return out;
}

using Strings = std::vector<std::string>;

TEST(Regex, DefaultsIgnoreCaseMultiLineAndGlobal) {
  Regex re;
  // With all three defaults, "^ab" anchors at each line start and ignores case: the first line
  // gives "AB" and the second gives "ab". The third line starts with "x", so it gives nothing.
  ASSERT_TRUE(re.execute("^ab", "AB1\nab2\nxab3"));
  EXPECT_EQ(allMatches(re), (Strings{"AB", "ab"}));
}

TEST(Regex, EachOptionCanBeTurnedOff) {
  Regex re;
  const std::string text = "AB1\nab2\nxab3";

  // The designated initializer leaves the other options at their defaults, so each call turns off
  // exactly one option.
  ASSERT_TRUE(re.execute("^ab", text, {.ignoreCase = false}));
  EXPECT_EQ(allMatches(re), (Strings{"ab"}));

  ASSERT_TRUE(re.execute("^ab", text, {.multiLine = false}));
  EXPECT_EQ(allMatches(re), (Strings{"AB"}));

  ASSERT_TRUE(re.execute("ab", text, {.global = false}));
  EXPECT_EQ(allMatches(re), (Strings{"AB"}));
}

TEST(Regex, QuotePlaceholderStandsForADoubleQuoteOnlyWhenAsked) {
  Regex re;
  const std::string reply = R"({"name":"张三","id":"7"})";
  // With the placeholder taken as a double quote, the pattern reads "name":"(.*?)". The lazy group
  // stops at the next quote.
  ASSERT_TRUE(re.execute("#引号name#引号:#引号(.*?)#引号", reply));
  ASSERT_EQ(re.matchCount(), 1);
  EXPECT_EQ(re.subMatch(1, 1), "张三");

  // Here the marker is literal text that the reply does not contain. execute still returns true,
  // because true means the pattern compiled, not that it matched.
  ASSERT_TRUE(re.execute("#引号name#引号", reply, {.quotePlaceholder = false}));
  EXPECT_EQ(re.matchCount(), 0);
  ASSERT_TRUE(re.execute("#引号", "a#引号b", {.quotePlaceholder = false}));
  EXPECT_EQ(re.match(1), "#引号");
}

TEST(Regex, PositionsAreOneBasedBytesOfTheUtf8Text) {
  Regex re;
  // Each Chinese character is 3 bytes in UTF-8. "12" therefore starts at byte 6+1=7, and "345"
  // starts after 6+2+6 bytes, at 15.
  ASSERT_TRUE(re.execute("\\d+", "订单12订单345"));
  ASSERT_EQ(re.matchCount(), 2);
  int pos = 0;
  EXPECT_EQ(re.match(1, &pos), "12");
  EXPECT_EQ(pos, 7);
  EXPECT_EQ(re.match(2, &pos), "345");
  EXPECT_EQ(pos, 15);

  ASSERT_TRUE(re.execute("单.", "订单号"));
  EXPECT_EQ(re.match(1, &pos), "单号");  // "." takes a whole character
  EXPECT_EQ(pos, 4);
}

TEST(Regex, OutOfRangeIndexesGiveEmptyText) {
  Regex re;
  ASSERT_TRUE(re.execute("(a)|(b)", "b"));
  int pos = 99;
  // Index 0 is out of range, so the result is empty and the position is reset to 0.
  EXPECT_EQ(re.match(0, &pos), "");
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(re.match(2, &pos), "");
  EXPECT_EQ(re.subMatch(1, 1), "");  // group that did not take part
  EXPECT_EQ(re.subMatch(1, 2), "b");
  EXPECT_EQ(re.subMatch(1, 3), "");
  EXPECT_EQ(re.subMatch(2, 1), "");
}

TEST(Regex, PatternThatDoesNotCompileGivesFalseAndNoMatches) {
  Regex re;
  ASSERT_TRUE(re.execute("a", "aaa"));
  // The failed compile also drops the matches left by the successful call above.
  EXPECT_FALSE(re.execute("(a", "aaa"));
  EXPECT_EQ(re.matchCount(), 0);
  EXPECT_EQ(re.match(1), "");
  EXPECT_FALSE(re.execute("[", "x"));
}

TEST(Regex, EmptyMatchesAdvanceLikeJavaScript) {
  Regex re;
  // "x*" matches the empty string at offsets 0, 1 and 2, stepping one past each empty match. That
  // gives three matches, and replace inserts "-" at each one.
  ASSERT_TRUE(re.execute("x*", "ab"));
  EXPECT_EQ(re.matchCount(), 3);
  EXPECT_EQ(re.replace("-"), "-a-b-");
}

TEST(Regex, ReplaceUsesJavaScriptReplacementPatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* replacement;
    bool global;
    const char* expected;
  };
  const Case cases[] = {
      {"(\\d+)-(\\d+)", "1-2 3-4", "$2-$1", true, "2-1 4-3"},
      {"(\\d+)-(\\d+)", "1-2 3-4", "$2-$1", false, "2-1 3-4"},
      {"(\\d+)", "a1b", "[$&]", true, "a[1]b"},
      {"(\\d+)", "a1b", "$$1", true, "a$1b"},
      {"b", "abc", "<$`|$'>", true, "a<a|c>c"},
      {"(\\d)", "a1", "$3$0", true, "a$3$0"},  // no such group: written as is
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "$10$1", true, "ja"},
      {"(a)", "a", "$10", true, "a0"},  // no group 10: group 1 then "0"
      {"b", "abc", "C:\\dir\\", true, "aC:\\dir\\c"},
      {"单", "订单号单", "票", true, "订票号票"},
      {"x", "abc", "y", true, "abc"},
  };
  // A fresh Regex for each case, so no results carry over from one case to the next.
  for (const Case& c : cases) {
    Regex re;
    ASSERT_TRUE(re.execute(c.pattern, c.text, {.global = c.global})) << c.pattern;
    EXPECT_EQ(re.replace(c.replacement), c.expected) << c.pattern << " on " << c.text;
  }
}

}  // namespace
