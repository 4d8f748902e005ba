// The settings file "config.ini" of the station folder.
//
// A Windows-style INI file whose bytes are GBK, with CR LF line ends: sections
// in square brackets, lines of key=value. The updater reads the same file, so
// the format stays plain. Every call reads or writes the whole file; nothing
// is cached, because the new-order watcher reads keys on its own thread while
// the window thread writes them.
//
// - Reading an absent file, section or key gives empty text; an unreadable
//   file reads like an empty one. Section and key names match without regard
//   to ASCII case and blanks around names and values are not part of them (as
//   with the Windows profile routines the format comes from).
// - Writing creates the file, the section or the key as needed and keeps every
//   other line (unknown sections and keys, comments) in its place, byte for
//   byte, also where its bytes are not GBK. Line breaks inside a value become
//   blanks, so a value can never add lines of its own. Characters GBK cannot
//   hold are stored as a substitution character.
// - A write replaces the file in one step (temporary file, flush, rename), so
//   no reader in any process sees half a file. Writers are serialised by a
//   lock inside the process and an advisory lock on the folder across
//   processes, so concurrent writes of different keys lose nothing. A process
//   killed mid-write leaves the file of the last finished write; the next
//   write removes the temporary file it left.
// - The file is created readable and writable by its owner only: it holds the
//   mall session cookie.
// - Write failures are not reported; when the file exists but cannot be read,
//   a write leaves it alone rather than replace it with one key.
#pragma once

#include <string>
#include <string_view>

#include "station/setting_keys.h"

// True only for the exact texts "真" and "Y" (the print settings' yes).
bool isYes(std::string_view value);

class Settings {
 public:
  // The station folder the file lives in.
  explicit Settings(std::string stationFolder);

  const std::string& folder() const { return folder_; }
  // The station folder + "/config.ini".
  std::string settingsPath() const;

  // The keys of the settings table (station/setting_keys.h).
  std::string get(const TextSetting& key) const { return readSetting(key.section, key.key); }
  void set(const TextSetting& key, std::string_view value) {
    writeSetting(key.section, key.key, value);
  }
  bool get(const FlagSetting& key) const;
  void set(const FlagSetting& key, bool on) {
    writeSetting(key.section, key.key, on ? key.yes : key.no);
  }

  // By section and key texts: the file's own reading and writing, for keys
  // outside the table (the updater's, tests).
  std::string readSetting(std::string_view section, std::string_view key) const;
  void writeSetting(std::string_view section, std::string_view key, std::string_view value);
  // What "初始化设置" does: deletes "config.ini" and the order record file
  // "lxdz/dingdan.key" of the station folder, and nothing else.
  void resetSettings();

 private:
  std::string folder_;
};

class RecordFile;
// "初始化设置" while the program runs: the order record file is closed
// before it is deleted, so no record written afterwards goes into a file
// that no longer has a name. The program ends after it; the next start
// creates the record file again, empty.
void resetRunningStation(Settings& settings, RecordFile& records);
