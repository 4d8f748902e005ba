// Copies of the retail database "date/dat.mdb" in "date/back/": one a day,
// "dat-2024-03-05.mdb", made at the first posting of the day and again when
// the program ends (so the day's copy holds the day's sales), kept for 30
// days. The installed copy "date/back/dat.mdb" is never touched.
//
// A copy is made with SQLite's online backup on a worker thread through its
// own connection, so the counter goes on selling while a large database is
// copied. A copy can be put back from the retail menu after a yes; the
// database as it was is first kept as another copy
// ("dat-2024-03-05-093015.mdb"), so a restore can itself be undone.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/clock.h"

class Prompts;
class RetailDatabase;

class RetailBackup {
 public:
  static constexpr int kKeepDays = 30;

  struct Copy {
    std::string path;
    std::string label;  // "2024-03-05" or "2024-03-05 09:30:15"
    LocalDateTime day;
  };

  // `livePath` is the database file ("<station>/date/dat.mdb").
  explicit RetailBackup(std::string livePath);
  ~RetailBackup();  // waits for a running copy
  RetailBackup(const RetailBackup&) = delete;
  RetailBackup& operator=(const RetailBackup&) = delete;

  std::string folder() const;
  // The day's copy: "<folder>/dat-2024-03-05.mdb".
  std::string dailyPath(const LocalDateTime& day) const;

  // Makes the day's copy now (replacing an earlier one of the same day) and
  // removes copies older than kKeepDays. False with the reason in *error.
  bool backupNow(const LocalDateTime& now, std::string* error = nullptr);
  // After a posting: starts the day's copy on a worker thread unless it
  // exists or a copy is running.
  void afterPosting(const LocalDateTime& now);
  // When the program ends: waits for a running copy, then makes the day's
  // copy again so it holds the whole day.
  bool atExit(const LocalDateTime& now, std::string* error = nullptr);
  // Waits for a running copy.
  void wait();
  bool running() const;
  // The reason the last copy on the worker failed, once (empty when none).
  std::string takeFailure();

  // The copies kept, the one written last first.
  std::vector<Copy> list() const;
  // Removes copies whose day is more than kKeepDays before now's.
  void prune(const LocalDateTime& now) const;

  static constexpr const char* kStopped = "已停止恢复，零售数据库没有改变。";

  // Puts a copy back after asking; the current content is kept as a copy
  // first. Both show their progress (db.progress()) and may be stopped. True
  // when the database now holds the copy.
  bool restore(RetailDatabase& db, const Copy& copy, Prompts& prompts, const LocalDateTime& now);

 private:
  std::string live_;
  mutable std::mutex mutex_;
  std::thread worker_;
  bool running_ = false;
  std::string failure_;
};
