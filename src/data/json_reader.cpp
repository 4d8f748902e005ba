/*
 * Keeps one nlohmann::json document behind JsonReader. parse screens the text for NUL bytes and
 * excessive nesting, then parses without exceptions and stores the root. Each getter turns its
 * path into steps with parsePath, walks them with lookup to a pointer into that root, and renders
 * the value as JSON text, plain text, a member count or a type code. With no document or a missing
 * path the getters give empty text, 0 or Absent, and a caught library exception gives the same.
 */
#include "data/json_reader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

using Json = nlohmann::json;

struct JsonReader::Doc {
  Json root;
};

namespace {

using Step = std::variant<std::string, std::size_t>;  // member name or array position

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// "a.b", "msg[0].content", "[3].name": member names separated by ".",
// positions in brackets. An empty path is the root itself. Anything
// malformed gives no steps at all, so the value counts as absent.
std::optional<std::vector<Step>> parsePath(std::string_view path) {
  std::vector<Step> steps;
  path = trimmed(path);
  if (path.empty()) return steps;
  std::size_t i = 0;
  const std::size_t n = path.size();
  // A path starting with "[" opens with a position and any other with a member name, so "a" and
  // "[0]" are both accepted.
  bool expectMember = path[0] != '[';
  while (true) {
    if (expectMember) {
      std::size_t end = path.find_first_of(".[", i);
      if (end == std::string_view::npos) end = n;
      // Blanks around a name are dropped, so " diary " finds "diary"; an empty name, as in "a..b"
      // or a trailing ".", rejects the whole path.
      std::string_view name = trimmed(path.substr(i, end - i));
      if (name.empty()) return std::nullopt;
      steps.emplace_back(std::string(name));
      i = end;
    } else if (path[i] == '[') {
      std::size_t close = path.find(']', i);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view digits = trimmed(path.substr(i + 1, close - i - 1));
      // Nine digits at most keep the index below one billion, so the sum below cannot overflow;
      // blanks inside the brackets are allowed, and "[ 3 ]" reads as 3.
      if (digits.empty() || digits.size() > 9) return std::nullopt;
      std::size_t index = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - '0');
      }
      steps.emplace_back(index);
      i = close + 1;
      while (i < n && isBlank(path[i])) ++i;
    } else {
      return std::nullopt;
    }
    // After a step: the end, a "." and a member, or another position.
    if (i == n) break;
    if (path[i] == '.') {
      ++i;
      expectMember = true;
    } else if (path[i] == '[') {
      expectMember = false;
    } else {
      // Anything else after a step, such as the "x" in "[0]x", fails the path.
      return std::nullopt;
    }
  }
  return steps;
}

// Returns null as soon as a member is asked of a non-object, or a position of a non-array or past
// its end; the pointer points into the document and is valid only until the next parse.
const Json* lookup(const Json& root, std::string_view path) {
  auto steps = parsePath(path);
  if (!steps) return nullptr;
  const Json* cur = &root;
  for (const Step& step : *steps) {
    if (const auto* name = std::get_if<std::string>(&step)) {
      if (!cur->is_object()) return nullptr;
      auto it = cur->find(*name);
      if (it == cur->end()) return nullptr;
      cur = &*it;
    } else {
      std::size_t index = std::get<std::size_t>(step);
      if (!cur->is_array() || index >= cur->size()) return nullptr;
      cur = &(*cur)[index];
    }
  }
  return cur;
}

// Up to 13 significant digits in plain decimal notation, without trailing
// zeros: 12.5, 100, 0.3 for 0.1 + 0.2, 0.000001 rather than 1e-06.
std::string formatDouble(double v) {
  if (!std::isfinite(v)) return {};
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.12e", v);  // d.dddddddddddde±XX: 13 digits
  std::string_view s(buf);
  bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  std::size_t e = s.find('e');
  std::string digits;
  for (char c : s.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out;
  if (negative) out.push_back('-');
  const int len = static_cast<int>(digits.size());
  // 0.1 + 0.2 prints as 3.000000000000e-01, whose digits trim to "3" with exponent -1: "0.", no
  // padding zeros, then "3", giving 0.3.
  if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  } else if (exponent + 1 >= len) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent + 1 - len), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
    out.push_back('.');
    out += digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  return out;
}

// Reading a document back (getJson, getText) recurses once per level: a
// document nested absurdly deep could run out of stack, so anything deeper
// than JsonReader::kMaxDepth is refused.
constexpr int kMaxDepth = JsonReader::kMaxDepth;

// The deepest nesting of arrays and objects, brackets inside strings not
// counted; stops counting once past the limit.
bool nestedTooDeep(std::string_view text) {
  // A single pass with no parsing, so a deep document is refused before the recursive parser sees
  // it. A backslash inside a string skips the next character, so an escaped quote does not end the
  // string, and surplus closers never take the depth below zero.
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

}  // namespace

JsonReader::JsonReader() = default;
JsonReader::~JsonReader() = default;

bool JsonReader::parse(std::string_view text) {
  // The old document is dropped first, so every refusal below leaves none.
  doc_.reset();
  if (text.find('\0') != std::string_view::npos || nestedTooDeep(text)) return false;
  try {
    // With exceptions off, a syntax error yields a discarded value instead of throwing; a
    // top-level null is refused as well.
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded() || value.is_null()) return false;
    doc_ = std::make_unique<Doc>();
    doc_->root = std::move(value);
    return true;
  } catch (const std::exception&) {  // e.g. out of memory on a huge reply
    doc_.reset();
    return false;
  }
}

std::string JsonReader::getJson(std::string_view path) const {
  if (!doc_) return {};
  try {
    const Json* v = lookup(doc_->root, path);
    if (!v) return {};
    // Indent -1 gives compact text, and invalid UTF-8 inside strings is replaced instead of
    // throwing.
    return v->dump(-1, ' ', /*ensure_ascii=*/false, Json::error_handler_t::replace);
  } catch (const std::exception&) {
    return {};
  }
}

std::string JsonReader::getText(std::string_view path) const {
  if (!doc_) return {};
  try {
    const Json* v = lookup(doc_->root, path);
    if (!v) return {};
    switch (v->type()) {
      // Strings come back unquoted with escapes resolved; arrays and objects fall to the default
      // case and come back as compact JSON.
      case Json::value_t::string:
        return v->get_ref<const Json::string_t&>();
      case Json::value_t::boolean:
        return v->get<bool>() ? "true" : "false";
      // Integers are ids as often as amounts: written exactly, never rounded.
      case Json::value_t::number_integer:
        return std::to_string(v->get<Json::number_integer_t>());
      case Json::value_t::number_unsigned:
        return std::to_string(v->get<Json::number_unsigned_t>());
      case Json::value_t::number_float:
        return formatDouble(v->get<double>());
      case Json::value_t::null:
        return {};
      default:
        return v->dump(-1, ' ', false, Json::error_handler_t::replace);
    }
  } catch (const std::exception&) {
    return {};
  }
}

int JsonReader::count(std::string_view path) const {
  if (!doc_) return 0;
  try {
    const Json* v = lookup(doc_->root, path);
    // Scalars, strings included, count 0, the same as a missing value.
    if (!v || !(v->is_object() || v->is_array())) return 0;
    return static_cast<int>(v->size());
  } catch (const std::exception&) {
    return 0;
  }
}

int JsonReader::typeOf(std::string_view path) const {
  if (!doc_) return Absent;
  try {
    const Json* v = lookup(doc_->root, path);
    if (!v) return Absent;
    switch (v->type()) {
      // JSON null reports Absent like a missing path, so typeOf cannot tell the two apart.
      case Json::value_t::null:
        return Absent;
      case Json::value_t::boolean:
        return Boolean;
      case Json::value_t::number_integer:
      case Json::value_t::number_unsigned:
      case Json::value_t::number_float:
        return Number;
      case Json::value_t::object:
        return Object;
      case Json::value_t::array:
        return Array;
      case Json::value_t::string:
        return String;
      default:
        return Other;
    }
  } catch (const std::exception&) {
    return Absent;
  }
}
