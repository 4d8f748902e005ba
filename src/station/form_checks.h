// Checks of what is typed into the forms that write the cloud tables (staff,
// products, the shop application): one rule per field, so a refused save
// names the field and says what is wrong, and nothing is written that the
// table would cut or that no reader could use.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct FieldRule {
  enum class Kind {
    Text,    // any text
    Money,   // a number with at most two decimals ("12", "3.5", "0.25")
    Whole,   // a whole number ("0", "120")
    Phone,   // digits, with a leading "+" allowed
    Digits,  // digits only (an id)
  };
  std::string_view label;  // the field's name as the window shows it, without "："
  Kind kind = Kind::Text;
  bool required = false;
  int maxChars = 0;  // the column's length in characters; 0 = no limit
};

// What is wrong with `value` under `rule` ("品名不能为空", "品名最多 200 个字",
// "进价只能是数字，最多两位小数", "电话只能是数字"), or nothing. Blanks at
// both ends do not count.
std::optional<std::string> checkField(const FieldRule& rule, std::string_view value);

// The first fault of a form, field by field in the given order.
struct CheckedField {
  FieldRule rule;
  std::string_view value;
};
std::optional<std::string> checkForm(const std::vector<CheckedField>& fields);
