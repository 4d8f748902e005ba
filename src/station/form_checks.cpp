/*
 * Checks one form field at a time against a FieldRule. The value is trimmed, and an empty one
 * fails only when it is required; after that the length limit and the kind's format are checked.
 * checkForm returns the first fault, in the order the fields are given.
 */
#include "station/form_checks.h"

#include <unicode/unistr.h>

#include "data/text.h"

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool isMoney(std::string_view s) {
  const std::size_t dot = s.find('.');
  if (dot == std::string_view::npos) return allDigits(s);
  const std::string_view whole = s.substr(0, dot);
  const std::string_view cents = s.substr(dot + 1);
  // Both sides of the dot need digits, with at most two decimals: "3.5" passes, while "3.", ".5"
  // and "3.456" fail.
  return allDigits(whole) && !cents.empty() && cents.size() <= 2 && allDigits(cents);
}

// Characters, as a column of characters counts them.
int characters(std::string_view s) {
  // Counts code points, not UTF-8 bytes: "鲜牛奶" is three characters though it is nine bytes.
  const icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
  return u.countChar32();
}

}  // namespace

std::optional<std::string> checkField(const FieldRule& rule, std::string_view raw) {
  const std::string value = text::trim(raw);
  const std::string label(rule.label);
  if (value.empty()) {
    if (rule.required) return label + "不能为空";
    return std::nullopt;
  }
  if (rule.maxChars > 0 && characters(value) > rule.maxChars) {
    return label + "最多 " + std::to_string(rule.maxChars) + " 个字";
  }
  switch (rule.kind) {
    case FieldRule::Kind::Text:
      break;
    case FieldRule::Kind::Money:
      if (!isMoney(value)) return label + "只能是数字，最多两位小数";
      break;
    case FieldRule::Kind::Whole:
      if (!allDigits(value)) return label + "只能是整数";
      break;
    case FieldRule::Kind::Phone: {
      // value cannot be empty here, because the empty case returned above; a lone "+" leaves no
      // digits and is refused.
      const std::string_view digits =
          value.front() == '+' ? std::string_view(value).substr(1) : std::string_view(value);
      if (!allDigits(digits)) return label + "只能是数字";
      break;
    }
    case FieldRule::Kind::Digits:
      if (!allDigits(value)) return label + "只能是数字";
      break;
  }
  return std::nullopt;
}

std::optional<std::string> checkForm(const std::vector<CheckedField>& fields) {
  for (const CheckedField& f : fields) {
    if (auto fault = checkField(f.rule, f.value)) return fault;
  }
  return std::nullopt;
}
