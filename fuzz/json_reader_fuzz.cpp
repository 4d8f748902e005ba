// JsonReader: documents from the account service, the version check and the
// mall arrive over the network; paths are the program's own, but a malformed
// one must read as absent, never crash.
//
// Input: an optional first line "#<path>" followed by the document.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "data/json_reader.h"
#include "fuzz_check.h"

namespace {

// The nesting depth of a document, brackets inside strings not counted,
// counted up to `stopAt`. The reader refuses documents deeper than its
// limit; much deeper inputs are left out, to keep every run fast.
int nesting(std::string_view doc, int stopAt) {
  int depth = 0, deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < doc.size() && deepest <= stopAt; ++i) {
    const char c = doc[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

constexpr int kSkipDeeper = 4 * JsonReader::kMaxDepth;

void checkPath(const JsonReader& reader, std::string_view path) {
  const int type = reader.typeOf(path);
  const std::string json = reader.getJson(path);
  const std::string text = reader.getText(path);
  const int count = reader.count(path);
  if (type == JsonReader::Absent) {
    FUZZ_CHECK(text.empty());
    FUZZ_CHECK(count == 0);
    // Absent is either no value or null.
    FUZZ_CHECK(json.empty() || json == "null");
    return;
  }
  FUZZ_CHECK(!json.empty());
  if (type != JsonReader::Object && type != JsonReader::Array) FUZZ_CHECK(count == 0);
  // What getJson gives is a document again, with the same value.
  JsonReader again;
  FUZZ_CHECK(again.parse(json));
  FUZZ_CHECK(again.getJson("") == json);
  FUZZ_CHECK(again.typeOf("") == type);
  FUZZ_CHECK(again.count("") == count);
  FUZZ_CHECK(again.getText("") == text);
}

// A number reads as plain decimal text (no exponent) that is the value to 13
// significant digits.
void checkNumberText(const JsonReader& reader, std::string_view path, const nlohmann::json& v) {
  if (!v.is_number_float()) return;
  const std::string text = reader.getText(path);
  const double d = v.get<double>();
  if (!std::isfinite(d)) return;
  FUZZ_CHECK(!text.empty());
  FUZZ_CHECK(text.find_first_of("eE") == std::string::npos);
  const double back = std::strtod(text.c_str(), nullptr);
  FUZZ_CHECK(std::fabs(back - d) <= std::fabs(d) * 1e-12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view path;
  if (!input.empty() && input.front() == '#') {
    const std::size_t nl = input.find('\n');
    if (nl == std::string_view::npos) return 0;
    path = input.substr(1, nl - 1);
    input.remove_prefix(nl + 1);
  }
  const int depth = nesting(input, kSkipDeeper);
  if (depth > kSkipDeeper) return 0;

  JsonReader reader;
  const bool parsed = reader.parse(input);
  const nlohmann::json reference = nlohmann::json::parse(input, nullptr, false);
  // The reader accepts exactly the JSON documents, less the literal null,
  // those nested deeper than its limit and any text with a NUL byte.
  const bool hasNul = input.find('\0') != std::string_view::npos;
  FUZZ_CHECK(parsed == (!hasNul && depth <= JsonReader::kMaxDepth && !reference.is_discarded() &&
                        !reference.is_null()));
  if (!parsed) {
    FUZZ_CHECK(reader.getJson("").empty());
    FUZZ_CHECK(reader.typeOf(path) == JsonReader::Absent);
    return 0;
  }

  checkPath(reader, "");
  checkPath(reader, path);
  // Each member of an object root and each element of an array root is
  // reached by its plain path.
  if (reference.is_object()) {
    int seen = 0;
    for (auto it = reference.begin(); it != reference.end() && seen < 8; ++it, ++seen) {
      const std::string& name = it.key();
      if (name.empty() || name.find_first_of(".[ \t\r\n") != std::string::npos) continue;
      checkPath(reader, name);
      checkNumberText(reader, name, it.value());
      FUZZ_CHECK(reader.getJson(name) ==
                 it.value().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  } else if (reference.is_array()) {
    for (std::size_t i = 0; i < reference.size() && i < 8; ++i) {
      const std::string p = "[" + std::to_string(i) + "]";
      checkPath(reader, p);
      checkNumberText(reader, p, reference[i]);
      FUZZ_CHECK(reader.getJson(p) ==
                 reference[i].dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  }
  return 0;
}
