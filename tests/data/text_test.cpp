/*
 * Exercises the free functions in the text namespace: splitting and cutting strings, finding text
 * between markers, counting and searching with 1-based byte positions, and converting between
 * UTF-8, GBK and UTF-16LE. It also covers undoing JavaScript-style escapes, hex, Base64 and URL
 * encodings, MD5 and SHA-256 digests, and Chinese text helpers for checking Han characters, pinyin
 * and full- or half-width forms. Most tests are tables of cases that print their input when a case
 * fails.
 */
#include "data/text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

// ---- cutting and splitting ------------------------------------------------

TEST(SplitNonEmpty, DropsEveryEmptyPiece) {
  struct Case {
    const char* text;
    const char* separator;
    Strings expected;
  };
  // Separators may be several characters long, and separators at the ends or side by side yield
  // nothing.
  const Case cases[] = {
      {"|a||b|", "|", {"a", "b"}},
      {"1*&**&*3", "*&*", {"1", "3"}},  // a row whose middle column is empty
      {"a,,b", "", {"a", "b"}},         // empty separator means ","
      {"abc", "|", {"abc"}},
      {"", "|", {}},
      {"||", "|", {}},
      {"张三、李四", "、", {"张三", "李四"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::splitNonEmpty(c.text, c.separator), c.expected) << c.text;
  }
}

TEST(SplitKeepEmpty, KeepsEveryPiece) {
  // Adjacent or trailing separators give empty pieces, and empty input gives one empty piece,
  // where splitNonEmpty gives none.
  EXPECT_EQ(text::splitKeepEmpty("1*&**&*3", "*&*"), (Strings{"1", "", "3"}));
  EXPECT_EQ(text::splitKeepEmpty("a*&*", "*&*"), (Strings{"a", ""}));
  EXPECT_EQ(text::splitKeepEmpty("", "|"), (Strings{""}));
  EXPECT_EQ(text::splitKeepEmpty("abc", "|"), (Strings{"abc"}));
}

TEST(TextBetween, FindsTextBetweenMarkers) {
  struct Case {
    const char* text;
    const char* left;
    const char* right;
    const char* expected;
  };
  // As in Regex, the quote placeholder in a marker stands for a double quote. An empty left
  // marker, or a marker that is missing, gives empty text.
  const Case cases[] = {
      {R"({"uid":"42","user":"张三"})", "#引号user#引号:#引号", "#引号", "张三"},
      {R"(a="x" b="y")", "b=#引号", "#引号", "y"},
      {"a]b[c]d", "[", "]", "c"},  // the right marker is looked for after the left one
      {"<a>1</a><a>2</a>", "<a>", "</a>", "1"},
      {"<a></a>", "<a>", "</a>", ""},
      {"KEY=1;", "key=", ";", ""},  // case-sensitive
      {"no markers", "[", "]", ""},
      {"[open only", "[", "]", ""},
      {"x", "", "]", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::textBetween(c.text, c.left, c.right), c.expected)
        << c.text << " / " << c.left << " / " << c.right;
  }
}

TEST(TextBeforeAfter, UseFirstAndLastOccurrence) {
  // textBefore cuts at the first occurrence and textAfter at the last. A missing separator gives
  // empty text for both.
  EXPECT_EQ(text::textBefore("a=b=c", "="), "a");
  EXPECT_EQ(text::textAfter("a=b=c", "="), "c");
  EXPECT_EQ(text::textAfter("path/to/文件.txt", "/"), "文件.txt");
  EXPECT_EQ(text::textBefore("abc", "x"), "");
  EXPECT_EQ(text::textAfter("abc", "x"), "");
  EXPECT_EQ(text::textAfter("abc=", "="), "");
}

TEST(CountOccurrences, NonOverlappingIgnoringCase) {
  // Counting skips past each match, so "aaaa" holds two "aa" and "aaa" only one. An empty needle
  // counts 0.
  EXPECT_EQ(text::countOccurrences("aaaa", "aa"), 2);
  EXPECT_EQ(text::countOccurrences("aaa", "aa"), 1);
  EXPECT_EQ(text::countOccurrences("Ok ok OK", "ok"), 3);
  EXPECT_EQ(text::countOccurrences("订单,订单", "订单"), 2);
  EXPECT_EQ(text::countOccurrences("", "a"), 0);
  EXPECT_EQ(text::countOccurrences("abc", ""), 0);
}

TEST(FindText, OneBasedBytePositionsOfTheInMemoryText) {
  // The optional start is a 1-based byte position, and 0 acts as 1. A start past the end gives -1,
  // and the fourth argument turns on case-insensitive search.
  EXPECT_EQ(text::findText("abcabc", "c"), 3);
  EXPECT_EQ(text::findText("abcabc", "c", 4), 6);
  EXPECT_EQ(text::findText("abcabc", "c", 7), -1);
  EXPECT_EQ(text::findText("abcabc", "c", 0), 3);
  EXPECT_EQ(text::findText("abcabc", "x"), -1);
  EXPECT_EQ(text::findText("abc", ""), -1);
  EXPECT_EQ(text::findText("订单abc", "abc"), 7);  // two characters of three bytes each
  EXPECT_EQ(text::findText("xABC", "abc"), -1);
  EXPECT_EQ(text::findText("xABC", "abc", 1, true), 2);
}

TEST(ReplaceEach, PairsAreAppliedInTurnToEveryOccurrence) {
  // Each pair runs over the whole text before the next one: every a becomes b, and then every b
  // becomes c.
  EXPECT_EQ(text::replaceEach("abcabc", {{"a", "b"}, {"b", "c"}}), "cccccc");
  // Doubling backslashes first keeps the backslashes added for quotes from being doubled again.
  EXPECT_EQ(text::replaceEach("a'b\\c", {{"\\", "\\\\"}, {"'", "\\'"}}), "a\\'b\\\\c");
  // A pair with an empty search text is skipped.
  EXPECT_EQ(text::replaceEach("abc", {{"", "x"}}), "abc");
  EXPECT_EQ(text::replaceEach("abc", {}), "abc");
}

TEST(SmallHelpers, TrimLowerContains) {
  // Tabs, carriage returns and newlines are trimmed from both ends, while inner spaces stay.
  EXPECT_EQ(text::trim(" \t\r\n 张 三 \r\n"), "张 三");
  EXPECT_EQ(text::trim("   "), "");
  // Only ASCII letters change, and the multi-byte characters pass through untouched.
  EXPECT_EQ(text::toLowerAscii("AbC订单Z"), "abc订单z");
  EXPECT_TRUE(text::containsIgnoreCase("Hello 世界", "hello"));
  EXPECT_FALSE(text::containsIgnoreCase("Hello", "world"));
}

// ---- character sets -------------------------------------------------------

TEST(Charset, GbkRoundTripAndLengths) {
  const std::string mixed = "张三ab";
  const std::string gbk = text::toGbk(mixed);
  EXPECT_EQ(gbk,
            "\xD5\xC5\xC8\xFD"
            "ab");
  EXPECT_EQ(text::fromGbk(gbk), mixed);
  // GBK takes two bytes for each Chinese character and one for each ASCII letter: 2+2+1+1 = 6.
  EXPECT_EQ(text::gbkLength(mixed), 6u);
  EXPECT_EQ(text::gbkLength("ａ１"), 4u);  // full-width forms are two bytes
  EXPECT_EQ(text::gbkLength("😀"), 1u);     // not in GBK: one substitution byte
  EXPECT_EQ(text::gbkLength(""), 0u);
}

TEST(Charset, CutToGbkBytesNeverSplitsACharacter) {
  struct Case {
    const char* text;
    std::size_t maxBytes;
    const char* expected;
  };
  const Case cases[] = {
      {"张三ab", 0, ""},         {"张三ab", 1, ""},      {"张三ab", 3, "张"},
      {"张三ab", 4, "张三"},     {"张三ab", 5, "张三a"}, {"张三ab", 6, "张三ab"},
      {"张三ab", 100, "张三ab"}, {"a张", 2, "a"},
  };
  for (const Case& c : cases) {
    // The cut stops before a character that would not fit whole. With 3 bytes, the first character
    // takes 2 and the second would reach 4, so only one character remains.
    std::string cut = text::cutToGbkBytes(c.text, c.maxBytes);
    EXPECT_EQ(cut, c.expected) << c.text << " to " << c.maxBytes;
    // Whatever the case, the result never exceeds the limit.
    EXPECT_LE(text::gbkLength(cut), c.maxBytes);
  }
}

TEST(Charset, ConvertCharset) {
  const std::string utf8 = "中文A";
  const std::string gbk = text::convertCharset(utf8);  // UTF-8 to GBK by default
  EXPECT_EQ(gbk,
            "\xD6\xD0\xCE\xC4"
            "A");
  EXPECT_EQ(text::convertCharset(gbk, "GBK", "UTF-8"), utf8);
  // UTF-16LE writes two bytes per character, low byte first, so "A" becomes 0x41 followed by a
  // zero byte.
  EXPECT_EQ(text::convertCharset(utf8, "UTF-8", "UTF-16LE"),
            std::string("\x2D\x4E\x87\x65\x41\x00", 6));
  EXPECT_EQ(text::convertCharset(std::string("\x2D\x4E", 2), "UTF-16LE", "UTF-8"), "中");
  EXPECT_EQ(text::convertCharset("", "UTF-8", "GBK"), "");
  // An unknown charset name gives empty text.
  EXPECT_EQ(text::convertCharset("abc", "UTF-8", "no-such-charset"), "");
}

TEST(Charset, Utf8BoundaryRepairsInvalidBytes) {
  EXPECT_EQ(text::utf8ToLocal("ok中"), "ok中");
  // An invalid UTF-8 byte becomes U+FFFD, and the bytes around it are kept.
  EXPECT_EQ(text::utf8ToLocal("a\xFF"
                              "b"),
            "a\uFFFD"
            "b");
  EXPECT_EQ(text::localToUtf8("中"), "中");
}

TEST(UnescapeText, ResolvesJavaScriptEscapes) {
  struct Case {
    std::string escaped;
    std::string expected;
  };
  const Case cases[] = {
      {"\\u4e2d", "中"},
      {"%u4E2D", "中"},
      {"\\u4e2d\\u6587ok", "中文ok"},
      {"%41%42c", "ABc"},
      {"%E4", "\u00E4"},                       // a byte escape is the character U+00XX
      {"%uD83D%uDE00", "\U0001F600"},          // a surrogate pair makes one character
      {"%uD83D", "\uFFFD"},                    // a lone surrogate cannot be kept
      {"100% %u12 %zz %", "100% %u12 %zz %"},  // incomplete escapes stay as they are
      {"it's \\u4e2d", "it's 中"},
      {"a\r\nb%u4E2D\r\n", "a\r\nb中\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::unescapeText(c.escaped), c.expected) << c.escaped;
  }
}

// ---- encodings and digests ------------------------------------------------

TEST(Hex, UpperCaseAndBack) {
  // toHex writes two uppercase digits per byte. fromHex accepts either case, and for odd length or
  // a non-hex digit it returns empty with ok set to false.
  EXPECT_EQ(text::toHex(std::string("\x00\xFF\x41\x9a", 4)), "00FF419A");
  EXPECT_EQ(text::toHex(""), "");
  bool ok = false;
  EXPECT_EQ(text::fromHex("00ff419A", &ok), std::string("\x00\xFF\x41\x9A", 4));
  EXPECT_TRUE(ok);
  EXPECT_EQ(text::fromHex("ABC", &ok), "");
  EXPECT_FALSE(ok);
  EXPECT_EQ(text::fromHex("zz", &ok), "");
  EXPECT_FALSE(ok);
}

TEST(Md5Hex, Rfc1321TestSuite) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The digest is lowercase hex, unlike the uppercase output of toHex.
  for (const auto& [input, digest] : cases) EXPECT_EQ(text::md5Hex(input), digest) << input;
}

TEST(Sha256Hex, KnownVectors) {
  EXPECT_EQ(text::sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(text::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Base64, Rfc4648VectorsBothWays) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  // Each vector is checked in both directions, with "=" padding out the last group of four.
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(text::base64(plain), encoded);
    EXPECT_EQ(text::fromBase64(encoded), plain);
  }
}

TEST(Base64, BinaryBytesAndBadInput) {
  const std::string bytes("\x00\xFF\xFE\x00\x01", 5);
  EXPECT_EQ(text::base64(bytes), "AP/+AAE=");
  EXPECT_EQ(text::fromBase64("AP/+AAE="), bytes);
  // The decoder skips line breaks and accepts input without padding. Characters outside the
  // alphabet give empty text.
  EXPECT_EQ(text::fromBase64("AP/+\r\nAAE"), bytes);  // line breaks and missing padding
  EXPECT_EQ(text::fromBase64("@@@@"), "");
}

TEST(UrlEncode, EveryUtf8ByteAsPercentHex) {
  // Every byte is encoded, letters and digits included, as uppercase hex. The Chinese character
  // takes three bytes.
  EXPECT_EQ(text::urlEncode("A"), "%41");
  EXPECT_EQ(text::urlEncode("a1 中"), "%61%31%20%E4%B8%AD");
  EXPECT_EQ(text::urlEncode(""), "");
}

// ---- Chinese text ---------------------------------------------------------

TEST(IsChinese, OnlyCommonHanCharacters) {
  const std::pair<const char*, bool> cases[] = {
      {"中文", true}, {"中", true},  {"一龥", true},  // U+4E00 and U+9FA5, the range ends
      {"龦", false},  {"〇", false}, {"中a", false},   {"中，", false},
      {"", false},    {"  ", false}, {"中 文", false},  // blanks are not Chinese characters
      {"ab", false},
  };
  // True only when the text is non-empty and every character lies in the common Han range. Any
  // other character, a blank included, makes it false.
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(text::isChinese(input), expected) << input;
  }
}

TEST(ToPinyin, RecordFileNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"订单", "dingdan"},  {"停送", "tingsong"}, {"图片", "tupian"},
      {"员工", "yuangong"}, {"品名", "pinming"},
  };
  // Syllables come out lowercase and joined with no separator.
  for (const auto& [name, pinyin] : cases) EXPECT_EQ(text::toPinyin(name), pinyin) << name;
}

TEST(ToPinyin, OtherCharactersComeOutHalfWidth) {
  // Full-width letters and digits become half-width, and ASCII is kept, space included.
  EXPECT_EQ(text::toPinyin("订单Ａ１ b"), "dingdanA1 b");
  EXPECT_EQ(text::toPinyin("女"), "nu");  // no tone marks or umlauts
  EXPECT_EQ(text::toPinyin(""), "");
  EXPECT_EQ(text::toPinyin("、"), "、");  // no half-width form in GBK: left alone
}

TEST(ToPinyin, SafeFromSeveralThreads) {
  // Four threads convert the same text 20 times each, and every result is checked after all of
  // them are joined.
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&results, i] {
      for (int n = 0; n < 20; ++n) results[i] = text::toPinyin("订单停送图片员工品名");
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, "dingdantingsongtupianyuangongpinming");
}

TEST(Width, AsciiAndItsFullWidthForms) {
  // Printable ASCII maps to its full-width form and space to the ideographic space. toHalfWidth
  // reverses this, so the full-width comma becomes ",", while "。" and "、" have no such form and
  // stay.
  EXPECT_EQ(text::toFullWidth("Ab1 !~"), "Ａｂ１　！～");
  EXPECT_EQ(text::toHalfWidth("Ａｂ１　！～"), "Ab1 !~");
  EXPECT_EQ(text::toHalfWidth("中文，。、"), "中文,。、");
  EXPECT_EQ(text::toFullWidth("中"), "中");
  EXPECT_EQ(text::toHalfWidth(""), "");
}

}  // namespace
