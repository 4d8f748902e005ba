// The text toolkit: cutting and splitting service replies, character sets,
// byte encodings and digests, pinyin.
//
// Text in memory is UTF-8 everywhere in this program. The station's files and
// peers were designed around GBK, so wherever bytes are observable (the
// settings file, day files, record-file field widths, byte-counted display
// rules, the account service's form body) we convert or count in GBK with the
// helpers below, never by UTF-8 byte length.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace text {

// ---- character sets -------------------------------------------------------

// GBK bytes of an in-memory (UTF-8) text. Characters GBK cannot hold become
// one substitution byte, so a width computed from them is never too small.
std::string toGbk(std::string_view utf8);
// In-memory text from GBK bytes; invalid sequences become U+FFFD.
std::string fromGbk(std::string_view gbk);
// Length of the text in GBK bytes: the unit of every byte-counted rule.
std::size_t gbkLength(std::string_view utf8);
// The longest prefix of the text whose GBK form fits in maxBytes, never
// splitting a character.
std::string cutToGbkBytes(std::string_view utf8, std::size_t maxBytes);

// Boundary functions for bytes that come from or go to a service. Services
// answer in UTF-8 and memory is UTF-8, so utf8ToLocal only makes sure the
// bytes are valid UTF-8 (invalid sequences become U+FFFD); localToUtf8 gives
// the bytes to send. They stay separate calls so that every crossing of the
// boundary is visible in the code.
std::string utf8ToLocal(std::string_view utf8Bytes);
std::string localToUtf8(std::string_view text);

// Re-encodes bytes from one charset to another (ICU converter names, e.g.
// "UTF-8", "GBK", "GB2312", "UTF-16LE"). Empty input or an unknown charset
// gives empty output.
std::string convertCharset(std::string_view bytes, std::string_view from = "UTF-8",
                           std::string_view to = "GBK");

// Resolves "\uXXXX", "%uXXXX" and "%XX" escapes the way JavaScript's
// unescape does; apostrophes and line breaks stay where they were.
std::string unescapeText(std::string_view text);

// ---- cutting and splitting ------------------------------------------------

// Pieces between separators with every empty piece dropped; an empty
// separator means ",".
std::vector<std::string> splitNonEmpty(std::string_view text, std::string_view separator = ",");
// Every piece between separators, empty ones included ("a||b" at "|" gives
// a, "", b; an empty text gives one empty piece).
std::vector<std::string> splitKeepEmpty(std::string_view text, std::string_view separator);
// Text after the first left marker up to the next right marker; empty when
// either is missing. "#引号" in a marker stands for a double quote.
std::string textBetween(std::string_view text, std::string_view left, std::string_view right);
std::string textBefore(std::string_view text, std::string_view marker);
std::string textAfter(std::string_view text, std::string_view marker);  // after the last one
// Non-overlapping occurrences, ignoring ASCII case; 0 when either is empty.
int countOccurrences(std::string_view text, std::string_view part);
// Position of part from start (both counted from 1, in bytes of the
// in-memory text), or -1.
int findText(std::string_view text, std::string_view part, int start = 1, bool ignoreCase = false);
// Each pair replaced in turn, every occurrence.
std::string replaceEach(std::string_view text,
                        const std::vector<std::pair<std::string, std::string>>& pairs);
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);
std::string trim(std::string_view text);  // ASCII blanks, tabs, CR and LF
std::string toLowerAscii(std::string_view text);
bool containsIgnoreCase(std::string_view text, std::string_view part);

// ---- encodings and digests ------------------------------------------------

std::string toHex(std::string_view bytes);  // upper-case, no separators
std::string fromHex(std::string_view hex, bool* ok = nullptr);
std::string md5Hex(std::string_view bytes);     // 32 lower-case digits
std::string sha256Hex(std::string_view bytes);  // 64 lower-case digits
std::string base64(std::string_view bytes);     // RFC 4648, with padding
std::string fromBase64(std::string_view b64);
// UTF-8 bytes of the text, every byte as "%XX", letters and digits included.
std::string urlEncode(std::string_view text);

// ---- Chinese text ---------------------------------------------------------

// True when the text, blanks not counted, is more than one byte and made only
// of characters U+4E00..U+9FA5.
bool isChinese(std::string_view text);
// Hanyu Pinyin of each Chinese character (first reading, lower case, no
// tones), other characters made half-width, joined without separators.
std::string toPinyin(std::string_view text);
std::string toHalfWidth(std::string_view text);
std::string toFullWidth(std::string_view text);

// ---- code points ----------------------------------------------------------

// Splits UTF-8 into code points; invalid bytes come out as U+FFFD.
std::u32string toCodePoints(std::string_view utf8);
std::string fromCodePoints(std::u32string_view cps);
void appendUtf8(std::string& out, char32_t cp);

}  // namespace text
