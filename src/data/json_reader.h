// Reads values out of one parsed JSON document by a JavaScript-like path:
// "msg", "data.ip", "msg[0].content", "[3].name", " diary " (blanks around a
// member name are ignored). A path that starts with "[" applies to the root.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class JsonReader {
 public:
  // Type codes of typeOf.
  enum Type { Absent = 0, Boolean = 1, Number = 2, Object = 4, Array = 5, String = 6, Other = -1 };

  JsonReader();
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // Deeper than this no reply of any service goes: a document whose arrays
  // and objects nest deeper is refused as not JSON.
  static constexpr int kMaxDepth = 256;

  // Replaces the document. False, with no document, when the text is not
  // JSON, is the literal null, nests deeper than kMaxDepth or holds a NUL
  // byte anywhere (a reply cut at a NUL by one reader and read on by
  // another would not mean the same to both).
  bool parse(std::string_view text);

  // Compact JSON text of the value (strings quoted and escaped, characters
  // outside ASCII kept as they are); empty when absent.
  std::string getJson(std::string_view path) const;
  // Plain text: strings unquoted, numbers in decimal (up to 13 significant
  // digits), true/false; empty when absent or null.
  std::string getText(std::string_view path) const;
  // Members of an object or elements of an array at the path, else 0.
  int count(std::string_view path) const;
  int typeOf(std::string_view path) const;

 private:
  struct Doc;
  std::unique_ptr<Doc> doc_;
};
