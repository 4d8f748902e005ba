#include "retail/retail_text.h"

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

std::string PinyinCode(std::string_view name) {
  const std::u32string cps = text::toCodePoints(text::toHalfWidth(name));
  std::string out;
  for (char32_t cp : cps) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    std::string ch;
    text::appendUtf8(ch, cp);
    const std::string gbk = text::toGbk(ch);
    if (gbk.size() != 2 || static_cast<unsigned char>(gbk[0]) < 0x80 ||
        static_cast<unsigned char>(gbk[1]) < 0x80)
      continue;
    const std::string reading = text::toPinyin(ch);
    if (!reading.empty() && reading[0] >= 'a' && reading[0] <= 'z') out.push_back(reading[0]);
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
