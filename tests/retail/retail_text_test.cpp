#include "retail/retail_text.h"

#include <gtest/gtest.h>

namespace {

TEST(RetailText, SqlSafeTextRemovesQuotesBackslashesAndLineBreaks) {
  struct Case {
    const char* in;
    const char* plain;
    const char* trimmed;
  };
  const Case cases[] = {
      {"特's", "特s", "特s"},
      {"a\\b'c", "abc", "abc"},
      {"主营\r\n乳品", "主营乳品", "主营乳品"},
      // Only CR LF pairs are line breaks here; a lone LF or CR stays.
      {"a\nb\rc", "a\nb\rc", "a\nb\rc"},
      // A quote between CR and LF goes first, so the pair closes up and goes.
      {"x\r'\ny", "xy", "xy"},
      {"  鲜牛奶 ", "  鲜牛奶 ", "鲜牛奶"},
      {"\xE3\x80\x80酸奶\xE3\x80\x80", "\xE3\x80\x80酸奶\xE3\x80\x80", "酸奶"},
      {" ' ", "  ", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SqlSafeText(c.in), c.plain) << c.in;
    EXPECT_EQ(SqlSafeTextTrimmed(c.in), c.trimmed) << c.in;
  }
}

TEST(RetailText, PinyinCodeTakesInitialsAndCopiesSingleByteCharacters) {
  struct Case {
    const char* name;
    const char* code;
    const char* letters;
  };
  const Case cases[] = {
      {"鲜牛奶250ml", "xnn250ml", "xnnml"},
      {"ＡＢＣ１２３", "ABC123", "ABC"},  // full-width first made half-width
      {"酸奶（原味）", "sn(yw)", "snyw"},
      {"牛奶·特浓", "nntn", "nntn"},  // other two-byte characters are skipped
      {"银桥 1L", "yq 1L", "yqL"},
      {"重庆", "zq", "zq"},  // the first reading
      {"🐄奶", "n", "n"},     // not in GBK: skipped
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PinyinCode(c.name), c.code) << c.name;
    EXPECT_EQ(PinyinLetters(c.name), c.letters) << c.name;
  }
}

}  // namespace
