// The INI readers: readIniSection (deployment.ini) and the settings file
// config.ini, whose bytes are GBK. Both files can be edited by hand, so any
// bytes may be in them.
//
// Input: one byte choosing a section and a key of the settings, a value line
// ending at the first "\n", then the file's bytes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/atomic_file.h"
#include "data/deployment.h"
#include "data/ini_reader.h"
#include "data/text.h"
#include "fuzz_check.h"
#include "station/settings.h"

namespace {

const char* const kSections[] = {"b2b", "temp", "打印", "B2B"};
const char* const kKeys[] = {"cookie", "版本号", "ewm", "Cookie"};

// A folder of its own for the files, on a memory file system when there is one.
const std::string& folder() {
  static const std::string path = [] {
    std::string templ =
        std::string(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + "/milkfuzz-XXXXXX";
    if (!::mkdtemp(templ.data())) std::abort();
    return templ;
  }();
  return path;
}

std::string settingsTrim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

void checkIniSection(std::string_view text, std::string_view section) {
  const std::map<std::string, std::string> keys = readIniSection(text, section);
  for (const auto& [key, value] : keys) {
    FUZZ_CHECK(key == text::trim(key));
    FUZZ_CHECK(key == text::toLowerAscii(key));
    FUZZ_CHECK(value == text::trim(value));
    FUZZ_CHECK(value.find('\n') == std::string::npos);
  }
  // Windows line ends read the same as Unix ones.
  FUZZ_CHECK(readIniSection(text::replaceAll(text, "\n", "\r\n"), section) == keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view section = kSections[data[0] % 4];
  const std::string_view key = kKeys[data[0] / 4 % 4];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t nl = rest.find('\n');
  if (nl == std::string_view::npos) return 0;
  const std::string value = text::utf8ToLocal(rest.substr(0, nl));
  const std::string_view file = rest.substr(nl + 1);

  // readIniSection, on the bytes as they are and decoded from GBK.
  checkIniSection(file, "deployment");
  checkIniSection(file, section);
  checkIniSection(text::fromGbk(file), section);

  // Deployment settings: what was read is written back and reads the same.
  const std::string deployment = folder() + "/deployment.ini";
  if (!files::writeAtomically(deployment, file)) std::abort();
  Deployment first;
  FUZZ_CHECK(first.load(deployment));
  FUZZ_CHECK(first.save(deployment));
  Deployment second;
  FUZZ_CHECK(second.load(deployment));
  FUZZ_CHECK(second.relayBase == first.relayBase && second.relayKey == first.relayKey &&
             second.signSecret == first.signSecret && second.dbPort == first.dbPort &&
             second.signPeriod == first.signPeriod && second.extraCaFile == first.extraCaFile);

  // The settings file: a write changes the one key it writes.
  Settings settings(folder());
  if (!files::writeAtomically(settings.settingsPath(), file)) std::abort();
  std::map<std::pair<int, int>, std::string> before;
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 4; ++k) before[{s, k}] = settings.readSetting(kSections[s], kKeys[k]);
  settings.writeSetting(section, key, value);
  // What reads back: line breaks made blanks, characters GBK has no code for
  // made "?" (or dropped, for the invisible ones such as U+FEFF), and blanks
  // around it gone.
  std::string cleaned = settingsTrim(value);
  for (char& c : cleaned)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string expected = settingsTrim(text::fromGbk(text::toGbk(cleaned)));
  FUZZ_CHECK(settings.readSetting(section, key) == expected);
  for (int s = 0; s < 4; ++s) {
    for (int k = 0; k < 4; ++k) {
      if (text::toLowerAscii(kSections[s]) == text::toLowerAscii(section) &&
          text::toLowerAscii(kKeys[k]) == text::toLowerAscii(key))
        continue;
      FUZZ_CHECK(settings.readSetting(kSections[s], kKeys[k]) == before[{s, k}]);
    }
  }
  return 0;
}
