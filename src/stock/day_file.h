// The day files of the bottle ledger: one settings-style file per day in the
// folder "date" of the station folder, named by the date ("2024年6月1日.ini",
// no leading zeros), GBK, CR LF line ends. A section per staff member, named
// by the staff id, holds up to four whole numbers: "lp" bottles taken, "hp"
// bottles returned, "lx" crates taken, "hx" crates returned that day.
//
// A write replaces the file in one step (temporary file, flush, rename) and
// keeps every other line as it was; a file that exists but cannot be read is
// never replaced. Writes within the process are serialised.
#pragma once

#include <map>
#include <optional>
#include <string>

struct LocalDateTime;

class DayFile {
 public:
  // The keys of a section (names as written in the file).
  using Section = std::map<std::string, std::string>;

  // stationFolder + "/date/" + year "年" month "月" day "日" + ".ini".
  static std::string pathFor(const std::string& stationFolder, const LocalDateTime& day);

  explicit DayFile(std::string path) : path_(std::move(path)) {}
  const std::string& path() const { return path_; }

  // Every section; empty when the file does not exist, nothing when it exists
  // but cannot be read.
  std::optional<std::map<std::string, Section>> readAll() const;
  // One value ("" when absent); nothing when the file cannot be read.
  std::optional<std::string> value(const std::string& section, const std::string& key) const;
  // Sets section/key := value (creating the folder, file, section or key as
  // needed). False when the file could not be read or written; the old file
  // then stays as it was.
  bool write(const std::string& section, const std::string& key, const std::string& value);

 private:
  std::string path_;
};
