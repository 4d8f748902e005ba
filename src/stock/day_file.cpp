/*
 * Reads and rewrites one settings-style day file: the bytes are split into lines at LF with a
 * trailing CR dropped, each line is decoded from GBK, and the lines are parsed into sections of
 * key/value pairs. readAll and value parse the whole file on every call. write reads the file
 * again under a process-wide lock, edits the list of lines in place so other lines keep their
 * text, and writes the whole file back as GBK with CR LF through an atomic replace.
 */
#include "stock/day_file.h"

#include <filesystem>
#include <mutex>
#include <vector>

#include "data/atomic_file.h"
#include "data/clock.h"
#include "data/text.h"

namespace {

// A function-local static, so every DayFile in the process shares one lock whatever its path.
std::mutex& writeLock() {
  static std::mutex m;
  return m;
}

std::string trimmed(std::string_view s) { return text::trim(s); }

// "[name]" → name.
std::optional<std::string> sectionOf(const std::string& line) {
  const std::string t = trimmed(line);
  // Text after the closing bracket is ignored, and "[]" gives an empty name.
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return trimmed(t.substr(1, close - 1));
}

bool keyValueOf(const std::string& line, std::string& key, std::string& value) {
  const std::string t = trimmed(line);
  // Lines starting with ';' or '#' and section headers are never key lines; a line without '=' is
  // skipped.
  if (t.empty() || t.front() == ';' || t.front() == '#' || t.front() == '[') return false;
  const std::size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = trimmed(t.substr(0, eq));
  value = trimmed(t.substr(eq + 1));
  return true;
}

std::vector<std::string> linesOf(const std::string& gbkBytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < gbkBytes.size()) {
    std::size_t nl = gbkBytes.find('\n', pos);
    if (nl == std::string::npos) nl = gbkBytes.size();
    std::string line = gbkBytes.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(text::fromGbk(line));
    pos = nl + 1;
  }
  return lines;
}

}  // namespace

std::string DayFile::pathFor(const std::string& stationFolder, const LocalDateTime& day) {
  return stationFolder + "/date/" + std::to_string(day.year) + "年" + std::to_string(day.month) +
         "月" + std::to_string(day.day) + "日.ini";
}

std::optional<std::map<std::string, DayFile::Section>> DayFile::readAll() const {
  bool missing = false;
  const std::optional<std::string> bytes = files::readWhole(path_, &missing);
  if (!bytes) {
    if (missing) return std::map<std::string, Section>{};
    return std::nullopt;
  }
  std::map<std::string, Section> sections;
  Section* current = nullptr;
  for (const std::string& line : linesOf(*bytes)) {
    if (auto name = sectionOf(line)) {
      // A repeated header returns to the same map entry, so its keys merge; key lines before any
      // header are ignored.
      current = &sections[*name];
    } else if (std::string k, v; current && keyValueOf(line, k, v)) {
      current->emplace(k, v);  // the first of a repeated key counts
    }
  }
  return sections;
}

std::optional<std::string> DayFile::value(const std::string& section,
                                          const std::string& key) const {
  auto all = readAll();
  if (!all) return std::nullopt;
  auto s = all->find(section);
  if (s == all->end()) return std::string();
  auto v = s->second.find(key);
  return v == s->second.end() ? std::string() : v->second;
}

bool DayFile::write(const std::string& section, const std::string& key, const std::string& value) {
  std::lock_guard lock(writeLock());
  bool missing = false;
  const std::optional<std::string> bytes = files::readWhole(path_, &missing);
  if (!bytes && !missing) return false;
  std::vector<std::string> lines = bytes ? linesOf(*bytes) : std::vector<std::string>{};
  const std::string newLine = key + "=" + value;

  int start = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto name = sectionOf(lines[i]); name && *name == section) {
      start = static_cast<int>(i);
      break;
    }
  }
  if (start < 0) {
    lines.push_back("[" + section + "]");
    lines.push_back(newLine);
  } else {
    std::size_t end = static_cast<std::size_t>(start) + 1;
    std::size_t lastFilled = static_cast<std::size_t>(start);
    bool replaced = false;
    // The scan stops at the next header. A matching key is replaced in place; otherwise the new
    // line goes right after the last non-blank line of the section, so blank lines before the next
    // header stay below it. Example: header at 0, keys at 1 and 2, blank at 3, next header at 4:
    // the new key is inserted at 3.
    for (; end < lines.size() && !sectionOf(lines[end]); ++end) {
      std::string k, v;
      if (keyValueOf(lines[end], k, v) && k == key) {
        lines[end] = newLine;
        replaced = true;
        break;
      }
      if (!trimmed(lines[end]).empty()) lastFilled = end;
    }
    if (!replaced)
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled) + 1, newLine);
  }

  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  std::error_code ec;
  // The date folder is created first so the first write of a day in a new station folder has
  // somewhere to go; the error code is not consulted.
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  return files::writeAtomically(path_, text::toGbk(out), 0600);
}
