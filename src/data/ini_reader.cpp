/*
 * Scans the text line by line, noting whether the last section header matched the wanted name, and
 * keeps key=value lines only while it does; keys are stored lowercased and values trimmed.
 */
#include "data/ini_reader.h"

#include "data/text.h"

std::map<std::string, std::string> readIniSection(std::string_view rest, std::string_view section) {
  std::map<std::string, std::string> out;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  const std::string wanted = text::toLowerAscii(text::trim(section));
  bool inSection = false;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    const std::string line = text::trim(rest.substr(0, nl));
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      // Any other header, even a malformed one, ends collecting; a section repeated later is read
      // again, and its keys replace earlier ones.
      inSection = line.size() >= 2 && line.back() == ']' &&
                  text::toLowerAscii(text::trim(line.substr(1, line.size() - 2))) == wanted;
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSection || eq == std::string::npos) continue;
    out[text::toLowerAscii(text::trim(line.substr(0, eq)))] = text::trim(line.substr(eq + 1));
  }
  return out;
}
