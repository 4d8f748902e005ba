// Copies of the retail database "date/dat.mdb" in "date/back/": one a day,
// "dat-2024-03-05.mdb", made at the first posting of the day and again when
// the program ends (so the day's copy holds the day's sales), kept for 30
// days. The installed copy "date/back/dat.mdb" is never touched.
//
// A day's copy is never replaced by a smaller one without keeping it: when
// the database was replaced during the day (a damaged file gave way to the
// nearly empty installed copy), the copy made at the end of the day would
// otherwise put the morning's sales out of reach. The earlier copy is then
// kept as "dat-2024-03-05-173015.mdb" (the moment it was set aside).
//
// Old copies go by date and by count: the newest kKeepAtLeast copies (by
// the time they were written) stay whatever the clock says, so a clock set
// years ahead does not remove them all, and no more than kKeepAtMost are
// kept, so a clock set back does not let them pile up.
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
  static constexpr int kKeepAtLeast = 7;
  static constexpr int kKeepAtMost = 60;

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

  // Makes the day's copy now (an earlier one of the same day is replaced,
  // or kept under its own name when the new copy is smaller) and prunes the
  // old copies. False with the reason in *error.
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
  // The day's copy written last ("dat-2024-03-05.mdb"; the copies kept at a
  // restore or a replacement are left out), if there is one.
  std::optional<Copy> newestDaily() const;
  // Removes copies whose day is more than kKeepDays before now's, except the
  // newest kKeepAtLeast, and every copy beyond the newest kKeepAtMost.
  void prune(const LocalDateTime& now) const;

  static constexpr const char* kStopped = "已停止恢复，零售数据库没有改变。";

  // Puts a copy back after asking; the current content is kept as a copy
  // first. Both show their progress (db.progress()) and may be stopped. True
  // when the database now holds the copy.
  bool restore(RetailDatabase& db, const Copy& copy, Prompts& prompts, const LocalDateTime& now);

 private:
  // "dat-2024-03-05-173015.mdb": a copy kept at that moment.
  std::string keptPath(const LocalDateTime& now) const;
  bool replaceDaily(const std::string& fresh, const std::string& daily, const LocalDateTime& now,
                    std::string* error) const;

  std::string live_;
  mutable std::mutex mutex_;
  std::thread worker_;
  bool running_ = false;
  std::string failure_;
};
