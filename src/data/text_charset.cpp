// Character-set conversions on ICU converters.
#include <unicode/ucnv.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <memory>

#include "data/text.h"

namespace text {
namespace {

// Deleter for ConverterPtr, so each ICU converter opened below is closed on every return path.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// Returns null when ICU cannot open a converter of that name, so callers test for null instead of
// reading a status.
ConverterPtr openConverter(std::string_view name) {
  UErrorCode status = U_ZERO_ERROR;
  ConverterPtr conv(ucnv_open(std::string(name).c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  return conv;
}

// Decodes bytes into UTF-16 with the named converter; invalid input becomes
// U+FFFD, which is ICU's default substitution for decoding.
bool decode(std::string_view bytes, std::string_view charset, std::u16string& out) {
  ConverterPtr conv = openConverter(charset);
  if (!conv) return false;
  // The buffer holds two UTF-16 units per input byte plus two; ucnv_toUChars reports how many
  // units it wrote, and the string is cut to that count below.
  out.assign(bytes.size() * 2 + 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()),
                            static_cast<int32_t>(out.size()), bytes.data(),
                            static_cast<int32_t>(bytes.size()), &status);
  // On failure, out keeps its full buffer size, so callers go by the return value only.
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

// Encodes UTF-16 with the named converter; characters the charset cannot
// hold become "?" (one byte), the way the station's Windows tools wrote them.
bool encode(std::u16string_view units, std::string_view charset, std::string& out) {
  ConverterPtr conv = openConverter(charset);
  if (!conv) return false;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(conv.get(), "?", 1, &status);
  // Reset so that the test below reflects only the conversion, not the call that set the
  // substitute.
  status = U_ZERO_ERROR;
  // The buffer holds four bytes per UTF-16 unit plus four; n is the number of bytes written.
  out.assign(units.size() * 4 + 4, '\0');
  int32_t n = ucnv_fromUChars(conv.get(), out.data(), static_cast<int32_t>(out.size()),
                              reinterpret_cast<const UChar*>(units.data()),
                              static_cast<int32_t>(units.size()), &status);
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

}  // namespace

// Goes through UTF-16: decode with from, then encode with to. Empty input, an unknown charset name
// and a failed conversion all give an empty string, so an empty result does not tell these cases
// apart.
std::string convertCharset(std::string_view bytes, std::string_view from, std::string_view to) {
  if (bytes.empty()) return {};
  std::u16string units;
  std::string out;
  if (!decode(bytes, from, units) || !encode(units, to, out)) return {};
  return out;
}

std::string toGbk(std::string_view utf8) { return convertCharset(utf8, "UTF-8", "GBK"); }

std::string fromGbk(std::string_view gbk) { return convertCharset(gbk, "GBK", "UTF-8"); }

// Each character that GBK cannot hold counts as one byte, the "?" that encode writes for it.
std::size_t gbkLength(std::string_view utf8) { return toGbk(utf8).size(); }

// Keeps whole characters from the start while their GBK bytes still fit in maxBytes, and returns
// them as UTF-8. Example: maxBytes 5 and characters of two GBK bytes each: the running total goes
// 2, 4, then 6 > 5 stops it, so two characters are kept.
std::string cutToGbkBytes(std::string_view utf8, std::size_t maxBytes) {
  if (utf8.size() <= maxBytes) return std::string(utf8);  // UTF-8 is never shorter than GBK
  ConverterPtr conv = openConverter("GBK");
  UErrorCode status = U_ZERO_ERROR;
  // Without a converter, every character counts as one byte. The substitute makes an unmappable
  // character count as one byte, as in encode.
  if (conv) ucnv_setSubstChars(conv.get(), "?", 1, &status);
  std::string out;
  std::size_t used = 0;
  for (char32_t cp : toCodePoints(utf8)) {
    std::size_t w = 1;
    // Code points below 0x80 are one GBK byte. Each other code point is converted alone;
    // U16_APPEND_UNSAFE writes one UTF-16 unit or a surrogate pair.
    if (cp >= 0x80 && conv) {
      UChar units[2];
      int32_t nUnits = 0;
      U16_APPEND_UNSAFE(units, nUnits, static_cast<UChar32>(cp));
      char buf[8];
      status = U_ZERO_ERROR;
      int32_t n = ucnv_fromUChars(conv.get(), buf, sizeof buf, units, nUnits, &status);
      // A failed conversion counts as one byte.
      w = U_SUCCESS(status) && n > 0 ? static_cast<std::size_t>(n) : 1;
    }
    // Stops at the first character that does not fit, even if later ones are narrower, so the
    // result is always a prefix of the input.
    if (used + w > maxBytes) break;
    used += w;
    appendUtf8(out, cp);
  }
  return out;
}

// Valid UTF-8 comes back unchanged; each ill-formed sequence becomes U+FFFD.
std::string utf8ToLocal(std::string_view utf8Bytes) {
  return fromCodePoints(toCodePoints(utf8Bytes));
}

std::string localToUtf8(std::string_view text) { return std::string(text); }

// Reserves one code point per byte, the most that UTF-8 can yield. U8_NEXT moves i past each
// sequence and gives a negative value for an ill-formed one, which is stored as U+FFFD.
std::u32string toCodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  int32_t i = 0;
  const auto len = static_cast<int32_t>(utf8.size());
  while (i < len) {
    UChar32 c;
    U8_NEXT(s, i, len, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

void appendUtf8(std::string& out, char32_t cp) {
  // Values beyond U+10FFFF and surrogate code points cannot be written as UTF-8 and become U+FFFD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // Example: U+4E2D gives 0xE4; then 0x4E2D >> 6 is 0x138, whose low six bits 0x38 give 0xB8;
    // the low six bits 0x2D give 0xAD.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reserves one byte per code point, the fewest each one takes.
std::string fromCodePoints(std::u32string_view cps) {
  std::string out;
  out.reserve(cps.size());
  for (char32_t cp : cps) appendUtf8(out, cp);
  return out;
}

}  // namespace text
