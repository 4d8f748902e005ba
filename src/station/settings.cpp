#include "station/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "data/atomic_file.h"
#include "data/record_file.h"
#include "data/text.h"

namespace {

// One lock for every Settings object of the process: several may point at
// the same folder.
std::mutex& processLock() {
  static std::mutex m;
  return m;
}

// Holds the advisory lock of the station folder (no extra file is needed:
// a directory can be flock()ed like a file).
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// One line of the file: its bytes as they are (line end removed) and its
// in-memory text. A write puts back the bytes of every line it does not
// change, so bytes that are not GBK (a file an editor saved as UTF-8, half a
// character) are never rewritten as substitution characters.
struct Line {
  std::string bytes;
  std::string text;
};

Line lineOf(std::string content) { return Line{text::toGbk(content), std::move(content)}; }

// "\n" and "\r" are never part of a GBK character, so the bytes are split
// before they are decoded.
std::vector<Line> splitLines(const std::string& gbkBytes) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < gbkBytes.size()) {
    std::size_t nl = gbkBytes.find('\n', pos);
    if (nl == std::string::npos) nl = gbkBytes.size();
    std::string line = gbkBytes.substr(pos, nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string decoded = text::fromGbk(line);
    lines.push_back(Line{std::move(line), std::move(decoded)});
    pos = nl + 1;
  }
  return lines;
}

// Temporary files of writes that never finished: a writer holds the folder
// lock until its file is renamed into place, so under the lock any that are
// left belong to a process that died mid-write. They hold a whole copy of the
// settings (the mall cookie among them), so they are not left lying about.
void removeUnfinishedWrites(const std::string& folder) {
  static constexpr std::string_view kPrefix = "config.ini.tmp";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == kPrefix.size() + 6 && name.compare(0, kPrefix.size(), kPrefix) == 0) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

// The section named by a "[name]" line, if it is one.
std::optional<std::string_view> sectionOf(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(line.substr(1, close - 1));
}

// Key and value of a "key=value" line (not a comment or section line).
bool keyValueOf(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return false;
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = trim(t.substr(0, eq));
  value = trim(t.substr(eq + 1));
  return true;
}

// Index of the first "[section]" line, or -1.
int findSection(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto name = sectionOf(lines[i].text);
    if (name && sameName(*name, section)) return static_cast<int>(i);
  }
  return -1;
}

std::string cleanValue(std::string_view value) {
  std::string v(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

bool isYes(std::string_view value) { return value == "真" || value == "Y"; }

Settings::Settings(std::string stationFolder) : folder_(std::move(stationFolder)) {
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
}

std::string Settings::settingsPath() const { return folder_ + "/config.ini"; }

std::string Settings::readSetting(std::string_view section, std::string_view key) const {
  const std::optional<std::string> bytes = files::readWhole(settingsPath());
  if (!bytes) return {};
  const std::vector<Line> lines = splitLines(*bytes);
  const int start = findSection(lines, trim(section));
  if (start < 0) return {};
  for (std::size_t i = static_cast<std::size_t>(start) + 1; i < lines.size(); ++i) {
    if (sectionOf(lines[i].text)) break;
    std::string_view k, v;
    if (keyValueOf(lines[i].text, k, v) && sameName(k, trim(key))) return std::string(v);
  }
  return {};
}

void Settings::writeSetting(std::string_view section, std::string_view key,
                            std::string_view value) {
  const std::string_view sectionName = trim(section);
  const std::string_view keyName = trim(key);
  const std::string newLine = std::string(keyName) + "=" + cleanValue(trim(value));

  std::lock_guard lock(processLock());
  FolderLock folderLock(folder_);

  bool missing = false;
  const std::optional<std::string> bytes = files::readWhole(settingsPath(), &missing);
  if (!bytes && !missing) return;  // keep a file we cannot read
  std::vector<Line> lines = bytes ? splitLines(*bytes) : std::vector<Line>{};

  const int start = findSection(lines, sectionName);
  if (start < 0) {
    lines.push_back(lineOf("[" + std::string(sectionName) + "]"));
    lines.push_back(lineOf(newLine));
  } else {
    std::size_t end = static_cast<std::size_t>(start) + 1;
    std::size_t lastFilled = static_cast<std::size_t>(start);
    bool replaced = false;
    for (; end < lines.size() && !sectionOf(lines[end].text); ++end) {
      std::string_view k, v;
      if (keyValueOf(lines[end].text, k, v) && sameName(k, keyName)) {
        lines[end] = lineOf(newLine);
        replaced = true;
        break;
      }
      if (!trim(lines[end].text).empty()) lastFilled = end;
    }
    // A new key goes after the section's last line, before any blank lines
    // that separate it from the next section.
    if (!replaced)
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1), lineOf(newLine));
  }

  std::string out;
  for (const Line& line : lines) {
    out += line.bytes;
    out += "\r\n";
  }
  removeUnfinishedWrites(folder_);
  files::writeAtomically(settingsPath(), out, 0600);
}

void Settings::resetSettings() {
  std::lock_guard lock(processLock());
  FolderLock folderLock(folder_);
  std::remove(settingsPath().c_str());
  std::remove((folder_ + "/lxdz/dingdan.key").c_str());
}

bool Settings::get(const FlagSetting& key) const {
  const std::string value = readSetting(key.section, key.key);
  if (value.empty() && key.absentIsYes) return true;
  return value == key.yes;
}

void resetRunningStation(Settings& settings, RecordFile& records) {
  records.closeTable("订单");
  settings.resetSettings();
}
