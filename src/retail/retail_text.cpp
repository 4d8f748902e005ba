#include "retail/retail_text.h"

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "data/text.h"

namespace {

bool isBlankAt(std::string_view s, std::size_t i, std::size_t* width) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
    *width = 1;
    return true;
  }
  // U+3000, the ideographic space, is E3 80 80.
  if (s.substr(i, 3) == "\xE3\x80\x80") {
    *width = 3;
    return true;
  }
  return false;
}

std::string trimBlanks(std::string_view s) {
  std::size_t w = 0;
  std::size_t begin = 0;
  while (begin < s.size() && isBlankAt(s, begin, &w)) begin += w;
  std::size_t end = s.size();
  while (end > begin) {
    if (static_cast<unsigned char>(s[end - 1]) < 0x80) {
      if (!isBlankAt(s, end - 1, &w)) break;
      end -= 1;
    } else if (end - begin >= 3 && isBlankAt(s, end - 3, &w) && w == 3) {
      end -= 3;
    } else {
      break;
    }
  }
  return std::string(s.substr(begin, end - begin));
}

}  // namespace

std::string SqlSafeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\'' && c != '\\') out.push_back(c);
  }
  return text::replaceAll(out, "\r\n", "");
}

std::string SqlSafeTextTrimmed(std::string_view text) { return SqlSafeText(trimBlanks(text)); }

namespace {

// The first letter of a character's reading, or 0 when it has none in the
// code: only a two-byte GBK character gets one.
char pinyinInitialOf(char32_t cp) {
  std::string ch;
  text::appendUtf8(ch, cp);
  const std::string gbk = text::toGbk(ch);
  if (gbk.size() != 2 || static_cast<unsigned char>(gbk[0]) < 0x80 ||
      static_cast<unsigned char>(gbk[1]) < 0x80)
    return 0;
  const std::string reading = text::toPinyin(ch);
  return !reading.empty() && reading[0] >= 'a' && reading[0] <= 'z' ? reading[0] : 0;
}

// The letters found so far, by character: the conversion and the
// transliteration cost far more than the name they are asked for (a
// download of 5,000 goods names asks for the same few hundred characters
// again and again). The common ideographs have a table of their own; other
// characters a map.
constexpr char32_t kTableFirst = 0x3400, kTableLast = 0x9FFF;
constexpr unsigned char kUnknown = 0, kNoLetter = 1;

char cachedPinyinInitial(char32_t cp) {
  static std::array<std::atomic<unsigned char>, kTableLast - kTableFirst + 1> table{};
  if (cp >= kTableFirst && cp <= kTableLast) {
    std::atomic<unsigned char>& slot = table[cp - kTableFirst];
    unsigned char known = slot.load(std::memory_order_relaxed);
    if (known == kUnknown) {
      const char letter = pinyinInitialOf(cp);
      known = letter ? static_cast<unsigned char>(letter) : kNoLetter;
      slot.store(known, std::memory_order_relaxed);
    }
    return known == kNoLetter ? 0 : static_cast<char>(known);
  }
  static std::mutex mutex;
  static std::unordered_map<char32_t, char> others;
  {
    std::lock_guard lock(mutex);
    if (auto it = others.find(cp); it != others.end()) return it->second;
  }
  const char letter = pinyinInitialOf(cp);
  std::lock_guard lock(mutex);
  if (others.size() < 4096) others.emplace(cp, letter);
  return letter;
}

}  // namespace

std::string PinyinCode(std::string_view name) {
  const std::u32string cps = text::toCodePoints(text::toHalfWidth(name));
  std::string out;
  for (char32_t cp : cps) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (const char letter = cachedPinyinInitial(cp)) {
      out.push_back(letter);
    }
  }
  return out;
}

std::string PinyinLetters(std::string_view name) {
  std::string out;
  for (char c : PinyinCode(name)) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out.push_back(c);
  }
  return out;
}

std::string likeLiteral(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}
