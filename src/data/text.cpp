/*
 * Text helpers built on ICU (width changes, pinyin, UTF-16 decoding), OpenSSL's EVP layer
 * (digests, base64) and plain byte loops (splitting, searching, replacing). toPinyin, toHalfWidth
 * and toFullWidth all go through transliterate, which creates each ICU transliterator on first use
 * and caches it per thread. The case-insensitive helpers lower only ASCII letters, so the lowered
 * copy keeps every byte offset of the original. unescapeText and textBetween swap markers for
 * placeholder text, so that placeholder text in the input is changed too.
 */
#include "data/text.h"

#include <openssl/evp.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace text {

namespace {

// Stands for a double quote inside textBetween's markers only; the searched text is not rewritten.
constexpr char kQuotePlaceholder[] = "#引号";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Bytes of multibyte UTF-8 characters are all at least 0x80 and pass through unchanged, so the
// result has the same length as the input.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Returns -1 for anything that is not a hex digit; callers test for a negative result before
// shifting.
int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isHanCodePoint(char32_t cp) { return cp >= 0x4E00 && cp <= 0x9FA5; }

// Creating a transliterator loads rule tables and takes milliseconds (Han-Latin
// far more), so each thread keeps the ones it has used. A transliterator is not
// safe to share between threads, hence one per thread rather than one per
// process.
icu::Transliterator* transliterator(const char* id) {
  // Entries are matched by pointer identity of id, not by its text. The callers pass the constexpr
  // rule arrays, so each rule set gets one entry per thread.
  struct Entry {
    const char* id;
    std::unique_ptr<icu::Transliterator> t;
  };
  thread_local std::vector<Entry> cache;
  for (Entry& e : cache) {
    if (e.id == id) return e.t.get();
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
      icu::UnicodeString(id, -1, US_INV), UTRANS_FORWARD, status));
  // A failed creation is cached as a null entry, so it is not retried. transliterate then returns
  // the input unchanged.
  if (U_FAILURE(status)) t.reset();
  cache.push_back(Entry{id, std::move(t)});
  return cache.back().t.get();
}

std::string transliterate(const char* id, std::string_view utf8) {
  // Empty input returns at once and never creates a transliterator.
  if (utf8.empty()) return {};
  icu::Transliterator* t = transliterator(id);
  if (!t) return std::string(utf8);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  t->transliterate(s);
  std::string out;
  s.toUTF8String(out);
  return out;
}

// Only the ASCII range and its full-width twins (and the ideographic space)
// change width: that is what the station's GBK tools did, and it keeps every
// result representable in GBK (ICU's full set would also turn "、" or "。" into
// half-width forms GBK does not have).
constexpr char kToHalfWidth[] = "[\\u3000\\uFF01-\\uFF5E] Fullwidth-Halfwidth";
// Widening covers the printable ASCII range, space included, so toPinyin's full-width pass turns
// "A" into "Ａ" before toHalfWidth turns it back.
constexpr char kToFullWidth[] = "[\\u0020-\\u007E] Halfwidth-Fullwidth";
constexpr char kToPinyin[] = "Han-Latin; Latin-ASCII";

// Pinyin of one character, lower case, letters only; the character itself when
// the table has no reading for it.
std::string pinyinOf(char32_t cp) {
  // Latin-ASCII strips tone marks after Han-Latin. Any byte still at 0x80 or above means there is
  // no plain reading, and the character itself is returned. Non-letters such as spaces are
  // dropped.
  std::string ch;
  appendUtf8(ch, cp);
  std::string latin = transliterate(kToPinyin, ch);
  std::string out;
  for (char c : latin) {
    if (static_cast<unsigned char>(c) >= 0x80) return ch;
    c = lowerAscii(c);
    if (c >= 'a' && c <= 'z') out.push_back(c);
  }
  return out.empty() ? ch : out;
}

std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string evpDigestHex(const EVP_MD* md, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A null digest or a failed EVP_Digest yields an empty string rather than a partial one.
  if (!md || EVP_Digest(bytes.data(), bytes.size(), digest, &len, md, nullptr) != 1) return {};
  std::string out;
  out.reserve(len * 2);
  static constexpr char kLower[] = "0123456789abcdef";
  for (unsigned int i = 0; i < len; ++i) {
    out.push_back(kLower[digest[i] >> 4]);
    out.push_back(kLower[digest[i] & 0x0F]);
  }
  return out;
}

}  // namespace

std::string unescapeText(std::string_view input) {
  if (input.empty()) return {};
  // Line breaks and apostrophes are parked in forms the unescaping cannot
  // touch and put back at the end, so they come out exactly where they were.
  std::string s = replaceAll(input, "\r\n", "{$}");
  // CRLF is parked as "{$}" and apostrophes as "’", then restored after decoding. An input that
  // already holds "{$}" or "’" therefore comes out with CRLF or "'" there, and so does a decoded
  // "%u2019".
  s = replaceAll(s, "'", "’");
  if (s.find("\\u") != std::string::npos) s = replaceAll(s, "\\u", "%u");

  // JavaScript's unescape works on UTF-16 units: "%uXXXX" is one unit (two
  // of them may form a surrogate pair) and "%XX" is the unit 00XX.
  icu::UnicodeString in = icu::UnicodeString::fromUTF8(s);
  // Units are collected raw, so a "%uD83D%uDE00" pair joins into one character when converted,
  // while a lone surrogate becomes U+FFFD.
  std::u16string units;
  const auto n = static_cast<std::size_t>(in.length());
  auto at = [&](std::size_t k) {
    return static_cast<char32_t>(in.charAt(static_cast<int32_t>(k)));
  };
  for (std::size_t k = 0; k < n; ++k) {
    auto c = static_cast<char16_t>(at(k));
    if (c == u'%') {
      // Needs '%', 'u' and four hex digits. "%u4E2D" gives unit 0x4E2D, and k skips five units;
      // the loop's own increment passes the sixth.
      if (k + 6 <= n && at(k + 1) == U'u' && hexValue(at(k + 2)) >= 0 && hexValue(at(k + 3)) >= 0 &&
          hexValue(at(k + 4)) >= 0 && hexValue(at(k + 5)) >= 0) {
        c = static_cast<char16_t>(hexValue(at(k + 2)) << 12 | hexValue(at(k + 3)) << 8 |
                                  hexValue(at(k + 4)) << 4 | hexValue(at(k + 5)));
        k += 5;
      } else if (k + 3 <= n && hexValue(at(k + 1)) >= 0 && hexValue(at(k + 2)) >= 0) {
        c = static_cast<char16_t>(hexValue(at(k + 1)) << 4 | hexValue(at(k + 2)));
        k += 2;
      }
    }
    units.push_back(c);
  }
  std::string out;
  // The read-only alias over units avoids a copy; it lives only for this statement, while units is
  // still alive.
  icu::UnicodeString(false, reinterpret_cast<const UChar*>(units.data()),
                     static_cast<int32_t>(units.size()))
      .toUTF8String(out);  // a lone surrogate becomes U+FFFD

  out = replaceAll(out, "’", "'");
  return replaceAll(out, "{$}", "\r\n");
}

// ---- cutting and splitting ------------------------------------------------

std::vector<std::string> splitNonEmpty(std::string_view text, std::string_view separator) {
  // An empty text yields no pieces. "a,,b" yields "a" and "b". When no separator is left, hit is
  // the text's end, and pos then moves past it, which ends the loop.
  if (separator.empty()) separator = ",";
  std::vector<std::string> pieces;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) hit = text.size();
    if (hit > pos) pieces.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
  return pieces;
}

// Trailing separators keep their empty piece: "a|" at "|" gives "a" and "".
std::vector<std::string> splitKeepEmpty(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(separator, pos);
    if (hit == std::string_view::npos) {
      pieces.emplace_back(text.substr(pos));
      return pieces;
    }
    pieces.emplace_back(text.substr(pos, hit - pos));
    pos = hit + separator.size();
  }
}

std::string textBetween(std::string_view text, std::string_view left, std::string_view right) {
  std::string l = replaceAll(left, kQuotePlaceholder, "\"");
  std::string r = replaceAll(right, kQuotePlaceholder, "\"");
  if (l.empty() || r.empty()) return {};
  std::size_t a = text.find(l);
  if (a == std::string_view::npos) return {};
  a += l.size();
  // The right marker is searched from the end of the left marker, so a right marker that occurs
  // before it is skipped.
  std::size_t b = text.find(r, a);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(a, b - a));
}

std::string textBefore(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  // The result is empty both when the marker is missing and when it starts the text.
  std::size_t hit = text.find(marker);
  if (hit == std::string_view::npos) return {};
  return std::string(text.substr(0, hit));
}

std::string textAfter(std::string_view text, std::string_view marker) {
  if (marker.empty()) return {};
  // Searches from the end, so "a.b.c" with "." gives "c".
  std::size_t hit = text.rfind(marker);
  if (hit == std::string_view::npos) return {};
  return std::string(text.substr(hit + marker.size()));
}

int countOccurrences(std::string_view text, std::string_view part) {
  if (text.empty() || part.empty()) return 0;
  std::string hay = asciiLower(text);
  std::string needle = asciiLower(part);
  int count = 0;
  // Advancing by the needle's length counts non-overlapping hits: "aaa" with "aa" is 1.
  for (std::size_t pos = hay.find(needle); pos != std::string::npos;
       pos = hay.find(needle, pos + needle.size())) {
    ++count;
  }
  return count;
}

int findText(std::string_view text, std::string_view part, int start, bool ignoreCase) {
  if (part.empty()) return -1;
  // Positions are 1-based in both directions. Text "abc", part "c", start 1: from is 0, the hit is
  // at 2, and the result is 3.
  if (start < 1) start = 1;
  auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return -1;
  // Lowering keeps byte offsets, so the hit in the lowered copy is the same position in the
  // original text.
  std::size_t hit =
      ignoreCase ? asciiLower(text).find(asciiLower(part), from) : text.find(part, from);
  return hit == std::string_view::npos ? -1 : static_cast<int>(hit) + 1;
}

std::string replaceEach(std::string_view text,
                        const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out(text);
  // The pairs apply in order to the previous result: {a→b} then {b→c} turns "a" into "c".
  for (const auto& [from, to] : pairs) out = replaceAll(out, from, to);
  return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match forever at the same position, so the text comes back unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // Searching resumes in the source after the match, so replaced text is never rescanned;
    // replacing "a" with "aa" ends.
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

std::string toLowerAscii(std::string_view text) { return asciiLower(text); }

bool containsIgnoreCase(std::string_view text, std::string_view part) {
  return asciiLower(text).find(asciiLower(part)) != std::string::npos;
}

// ---- encodings and digests ------------------------------------------------

std::string toHex(std::string_view bytes) {
  // Upper-case digits from kHexDigits, two per byte, unlike the lower-case digests.
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
  }
  return out;
}

std::string fromHex(std::string_view hex, bool* ok) {
  // ok stays false for an odd length or any non-hex digit. An empty hex string sets ok to true and
  // gives an empty result.
  if (ok) *ok = false;
  if (hex.size() % 2 != 0) return {};
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexValue(static_cast<unsigned char>(hex[i]));
    int lo = hexValue(static_cast<unsigned char>(hex[i + 1]));
    if (hi < 0 || lo < 0) return {};
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  if (ok) *ok = true;
  return out;
}

std::string md5Hex(std::string_view bytes) { return evpDigestHex(EVP_md5(), bytes); }

std::string sha256Hex(std::string_view bytes) { return evpDigestHex(EVP_sha256(), bytes); }

std::string base64(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Four output characters per started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock writes. For 5 bytes: 4*2+1 = 9, and n is 8.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

std::string fromBase64(std::string_view b64) {
  std::string in;
  in.reserve(b64.size() + 3);
  for (char c : b64) {
    if (!isBlank(c)) in.push_back(c);
  }
  if (in.empty()) return {};
  while (in.size() % 4 != 0) in.push_back('=');  // tolerate missing padding
  // Padding is first added up to a multiple of four, then at most two trailing '=' are counted.
  // "QQ" becomes "QQ==", pad is 2, and the 3 decoded bytes shrink to 1.
  std::size_t pad = 0;
  while (pad < 2 && in[in.size() - 1 - pad] == '=') ++pad;
  std::string out(in.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()),
                          static_cast<int>(in.size()));
  // EVP_DecodeBlock counts the bytes the "=" padding stands for as zeros.
  if (n < 0 || static_cast<std::size_t>(n) < pad) return {};
  // A decode failure (n < 0) gives an empty result, as does a count smaller than the padding.
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

std::string urlEncode(std::string_view text) {
  // Every byte is escaped, letters included: "a" becomes "%61" and one CJK character becomes three
  // "%XX" groups.
  std::string bytes = localToUtf8(text);
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char b : bytes) {
    out.push_back('%');
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 0x0F]);
  }
  return out;
}

// ---- Chinese text ---------------------------------------------------------

bool isChinese(std::string_view text) {
  // The length rule does not count blanks; the character rule admits none.
  std::size_t nonBlank = 0;
  for (char c : text) {
    if (c != ' ' && c != '\t') ++nonBlank;
  }
  // The count is in bytes, so one Han character (three UTF-8 bytes) passes while one ASCII letter
  // or an empty text fails. Only space and tab are left out of the count, and any blank fails the
  // character test.
  if (nonBlank <= 1) return false;
  for (char32_t cp : toCodePoints(text)) {
    if (!isHanCodePoint(cp)) return false;
  }
  return true;
}

std::string toPinyin(std::string_view text) {
  // Widen first, so that each character is one unit; then Chinese characters
  // take their reading and everything else is narrowed again.
  std::u32string cps = toCodePoints(toFullWidth(text));
  // Runs of non-Han characters are narrowed in one call each: "A中" widens "A" to "Ａ", narrows it
  // back to "A", then appends "zhong". Full-width characters already in the input come out
  // half-width as well.
  std::string out;
  std::u32string other;
  auto flushOther = [&] {
    if (other.empty()) return;
    out += toHalfWidth(fromCodePoints(other));
    other.clear();
  };
  for (char32_t cp : cps) {
    if (isHanCodePoint(cp)) {
      flushOther();
      out += pinyinOf(cp);
    } else {
      other.push_back(cp);
    }
  }
  flushOther();
  return out;
}

// Only characters in the bracketed filter change, so CJK punctuation such as "。" stays as it is.
std::string toHalfWidth(std::string_view text) { return transliterate(kToHalfWidth, text); }

std::string toFullWidth(std::string_view text) { return transliterate(kToFullWidth, text); }

}  // namespace text
