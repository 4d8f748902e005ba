/*
 * Manages the dated copies of the retail database. backupNow copies the live file to
 * "<day>.mdb.new", swaps it in through replaceDaily, then prunes. afterPosting runs the same copy
 * on one worker thread, sharing mutex_, running_ and failure_ with the caller. list reads the
 * copies back from their file names, last written first, and newestDaily and prune rely on that
 * order. restore saves the live file under a kept name before loading the chosen copy.
 */
#include "retail/retail_backup.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "data/prompts.h"
#include "data/retail_database.h"
#include "data/system_error.h"

namespace fs = std::filesystem;

namespace {

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string dayName(const LocalDateTime& d) {
  return std::to_string(d.year) + "-" + two(d.month) + "-" + two(d.day);
}

// "dat-2024-03-05.mdb" or "dat-2024-03-05-093015.mdb".
std::optional<RetailBackup::Copy> readName(const fs::path& p) {
  const std::string name = p.filename().string();
  int y = 0, m = 0, d = 0, hms = -1, used = 0;
  // %n records how many characters were read, so a name with anything after ".mdb" is refused. The
  // daily form is tried first, then the form with a six-digit time.
  if (std::sscanf(name.c_str(), "dat-%4d-%2d-%2d.mdb%n", &y, &m, &d, &used) == 3 &&
      used == static_cast<int>(name.size())) {
  } else if (std::sscanf(name.c_str(), "dat-%4d-%2d-%2d-%6d.mdb%n", &y, &m, &d, &hms, &used) == 4 &&
             used == static_cast<int>(name.size())) {
  } else {
    return std::nullopt;
  }
  LocalDateTime day{y, m, d, 0, 0, 0, 0};
  // A name whose date fails isValid is not listed, so it is never offered for restore nor pruned.
  if (!day.isValid()) return std::nullopt;
  RetailBackup::Copy c{p.string(), dayName(day), day};
  if (hms >= 0) {
    // hms 93015 splits into 9, 30 and 15, giving the label "2024-03-05 09:30:15".
    c.label += " " + two(hms / 10000) + ":" + two(hms / 100 % 100) + ":" + two(hms % 100);
    c.day.hour = hms / 10000;
    c.day.minute = hms / 100 % 100;
    c.day.second = hms % 100;
  }
  return c;
}

}  // namespace

RetailBackup::RetailBackup(std::string livePath) : live_(std::move(livePath)) {}

RetailBackup::~RetailBackup() { wait(); }

std::string RetailBackup::folder() const {
  return (fs::path(live_).parent_path() / "back").string();
}

std::string RetailBackup::dailyPath(const LocalDateTime& day) const {
  return (fs::path(folder()) / ("dat-" + dayName(day) + ".mdb")).string();
}

std::string RetailBackup::keptPath(const LocalDateTime& now) const {
  return (fs::path(folder()) / ("dat-" + dayName(now) + "-" + two(now.hour) + two(now.minute) +
                                two(now.second) + ".mdb"))
      .string();
}

bool RetailBackup::backupNow(const LocalDateTime& now, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder(), ec);
  const std::string daily = dailyPath(now);
  // The new copy is made beside the day's copy first, so the two can be
  // compared before one takes the other's name.
  const std::string fresh = daily + ".new";
  bool ok = RetailDatabase::backupFile(live_, fresh, error);
  if (ok) ok = replaceDaily(fresh, daily, now, error);
  std::error_code removeEc;
  // Removed on every path; after a successful rename nothing is left under that name.
  fs::remove(fresh, removeEc);
  prune(now);
  return ok;
}

bool RetailBackup::replaceDaily(const std::string& fresh, const std::string& daily,
                                const LocalDateTime& now, std::string* error) const {
  std::error_code oldEc, newEc, ec;
  const auto oldSize = fs::file_size(daily, oldEc);
  const auto newSize = fs::file_size(fresh, newEc);
  // The old copy is set aside only when it exists and the new one is smaller or its size cannot be
  // read. Equal or larger copies simply take its place.
  if (!oldEc && (newEc || newSize < oldSize)) {
    // Smaller than what the day's copy holds: the database was replaced
    // since that copy was made. The earlier copy keeps its content under a
    // name of its own (its write time, and so its place in the list, stays).
    const std::string kept = keptPath(now);
    // A kept name already in use fails the backup instead of overwriting it; the comma expression
    // renames first and then tests ec.
    if (fs::exists(kept, ec) || (fs::rename(daily, kept, ec), ec)) {
      if (error) {
        *error = ec ? syserr::report("当天先前的备份 " + daily + " 无法另存为 " + kept, ec)
                    : "当天先前的备份 " + daily + " 无法另存为 " + kept + "：文件已经存在";
      }
      return false;
    }
  }
  fs::rename(fresh, daily, ec);
  if (ec) {
    if (error) *error = syserr::report("备份文件 " + daily + " 无法改名", ec);
    return false;
  }
  return true;
}

void RetailBackup::afterPosting(const LocalDateTime& now) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::error_code ec;
  // An existing daily file or a copy in progress skips the start. A finished earlier thread is
  // joined before worker_ is reassigned, because assigning to a joinable std::thread terminates
  // the program.
  if (running_ || fs::exists(dailyPath(now), ec)) return;
  if (worker_.joinable()) worker_.join();
  running_ = true;
  // The thread captures this; the destructor's wait keeps the object alive until the thread has
  // finished.
  worker_ = std::thread([this, now] {
    std::string error;
    const bool ok = backupNow(now, &error);
    std::lock_guard<std::mutex> done(mutex_);
    if (!ok) failure_ = error;
    running_ = false;
  });
}

bool RetailBackup::atExit(const LocalDateTime& now, std::string* error) {
  wait();
  return backupNow(now, error);
}

void RetailBackup::wait() {
  std::thread t;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The thread is moved out under the lock and joined outside it, because the worker takes
    // mutex_ before finishing and joining under the lock would deadlock.
    t = std::move(worker_);
  }
  if (t.joinable()) t.join();
}

bool RetailBackup::running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

std::string RetailBackup::takeFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string f;
  f.swap(failure_);
  return f;
}

std::vector<RetailBackup::Copy> RetailBackup::list() const {
  // Newest by the time each was written: the day's copy is made again at
  // the end of the day, after any copy kept during it.
  std::vector<std::pair<fs::file_time_type, Copy>> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (auto c = readName(it->path())) found.emplace_back(it->last_write_time(ec), *c);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    // Equal write times fall back to the later date and time first.
    return a.first != b.first ? a.first > b.first : a.second.day > b.second.day;
  });
  std::vector<Copy> copies;
  for (auto& f : found) copies.push_back(std::move(f.second));
  return copies;
}

std::optional<RetailBackup::Copy> RetailBackup::newestDaily() const {
  for (const Copy& c : list()) {
    // A daily copy's label is just the 10-character date; kept copies add " hh:mm:ss" and are
    // passed over.
    if (c.label.size() == dayName(c.day).size()) return c;
  }
  return std::nullopt;
}

void RetailBackup::prune(const LocalDateTime& now) const {
  const long long oldest = now.date().dayNumber() - kKeepDays;
  const std::vector<Copy> copies = list();
  // Indices 0..6 are never removed, every copy from index 60 on is removed, and those between go
  // only when dated over 30 days before now.
  for (std::size_t i = kKeepAtLeast; i < copies.size(); ++i) {
    if (i >= static_cast<std::size_t>(kKeepAtMost) || copies[i].day.date().dayNumber() < oldest) {
      std::error_code ec;
      fs::remove(copies[i].path, ec);
    }
  }
}

bool RetailBackup::restore(RetailDatabase& db, const Copy& copy, Prompts& prompts,
                           const LocalDateTime& now) {
  const std::string keep = keptPath(now);
  if (!prompts.yesNo("确定要用【" + copy.label + "】的备份恢复零售数据库吗？\r\n" +
                         "之后录入的商品和销售记录将不再显示；当前数据库会先另存为\r\n" + keep,
                     "询问？", Prompts::Icon::Question))
    return false;
  wait();
  // Both steps show their progress and may be stopped; a stop leaves the
  // database as it was.
  std::string error;
  bool stopped = false;
  // The live file is saved first, so a failure or stop here leaves the database unchanged, and the
  // saved copy lets the restore be undone.
  if (!RetailDatabase::backupFile(live_, keep, &error, &db.progress(), &stopped)) {
    if (stopped)
      prompts.message(kStopped);
    else
      prompts.message("无法先保存当前数据库，没有恢复：" + error, "错误", Prompts::Icon::Error);
    return false;
  }
  if (!db.restoreFrom(copy.path, &stopped)) {
    if (stopped)
      prompts.message(std::string(kStopped) + "\r\n当前数据库已另存为 " + keep);
    else
      prompts.message("恢复失败，数据库没有改变：" + db.lastError(), "错误", Prompts::Icon::Error);
    return false;
  }
  prompts.message("已用【" + copy.label + "】的备份恢复零售数据库。");
  return true;
}
