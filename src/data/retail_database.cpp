#include "data/retail_database.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/sales_summary.h"
#include "data/system_error.h"

namespace fs = std::filesystem;

namespace {

// A failure of the database in the user's words ("数据库文件是只读的，不能
// 写入"); SQLite's own English text, its code and the system's errno go to
// the log, where whoever looks into the fault finds them.
std::string databaseError(sqlite3* db, const std::string& what) {
  if (!db) return what;
  const int code = sqlite3_extended_errcode(db);
  const int sys = sqlite3_system_errno(db);
  std::fprintf(stderr, "milkstation: %s%s%s (sqlite %d, errno %d)\n", what.c_str(),
               what.empty() ? "" : ": ", sqlite3_errmsg(db), code, sys);
  std::string said;
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      said = "数据库正被别的程序使用，请稍后再试";
      break;
    case SQLITE_READONLY:
      said = "数据库文件是只读的，不能写入";
      break;
    case SQLITE_FULL:
      said = "磁盘空间不足";
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      said = "数据库文件已损坏";
      break;
    case SQLITE_CANTOPEN:
      said = "无法打开数据库文件" + (sys ? "（" + syserr::describe(sys) + "）" : std::string());
      break;
    case SQLITE_IOERR:
      said = "磁盘读写出错" + (sys ? "（" + syserr::describe(sys) + "）" : std::string());
      break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      said = "没有权限";
      break;
    case SQLITE_NOMEM:
      said = "内存不足";
      break;
    case SQLITE_INTERRUPT:
      said = "操作被中断";
      break;
    default:
      said = "数据库语句出错（代码 " + std::to_string(code) + "）";
  }
  return what.empty() ? said : what + "：" + said;
}

// Texts compare without regard to ASCII case (NOCASE), as the station's
// queries always have: a name differing only in letter case is the same good.
constexpr const char* kSchema[] = {
    "CREATE TABLE IF NOT EXISTS 商品资料 (名称 TEXT COLLATE NOCASE, 规格 TEXT COLLATE NOCASE, "
    "单位 TEXT COLLATE NOCASE, 单价 REAL, 拼音码 TEXT COLLATE NOCASE, 备注 TEXT COLLATE NOCASE, "
    "供货商 TEXT COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS 供货商 (供货商名称 TEXT COLLATE NOCASE, 电话 TEXT COLLATE NOCASE, "
    "地址 TEXT COLLATE NOCASE, 联系人 TEXT COLLATE NOCASE, 备注 TEXT COLLATE NOCASE)",
    "CREATE TABLE IF NOT EXISTS 单据表 (单据编号 TEXT COLLATE NOCASE, 付款 REAL, 找零 REAL, "
    "总金额 REAL, 优惠 REAL, GZSJ TEXT COLLATE NOCASE, 备注 TEXT COLLATE NOCASE, "
    "YXX TEXT COLLATE NOCASE DEFAULT 'Y')",
    "CREATE TABLE IF NOT EXISTS 销售表 (商品名称 TEXT COLLATE NOCASE, 规格 TEXT COLLATE NOCASE, "
    "数量 REAL, 单价 REAL, XSSJ TEXT COLLATE NOCASE, 单据编号 TEXT COLLATE NOCASE, "
    "单位 TEXT COLLATE NOCASE, 供货商 TEXT COLLATE NOCASE)",
    // The statistics look sale lines up by goods name and receipts by number,
    // once per good and per line; without these every lookup reads the table.
    "CREATE INDEX IF NOT EXISTS 商品资料_名称 ON 商品资料(名称)",
    "CREATE INDEX IF NOT EXISTS 销售表_商品名称 ON 销售表(商品名称)",
    "CREATE INDEX IF NOT EXISTS 单据表_单据编号 ON 单据表(单据编号)",
    // The counter looks a scanned barcode up by its exact code.
    "CREATE INDEX IF NOT EXISTS 商品资料_备注 ON 商品资料(备注)",
};

// A date-time text of the database: SaleTimeText, a date, or a year and
// month ("2024-3", its first day).
std::optional<LocalDateTime> readTime(std::string_view text) {
  if (auto t = parseSaleTimeText(text)) return t;
  std::string s(text);
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  int year = 0, month = 0, used = 0;
  char sep = 0;
  if (std::sscanf(s.c_str(), "%4d%c%2d%n", &year, &sep, &month, &used) == 3 &&
      used == static_cast<int>(s.size()) && (sep == '-' || sep == '/')) {
    LocalDateTime t;
    t.year = year;
    t.month = month;
    t.day = 1;
    if (t.isValid()) return t;
  }
  return std::nullopt;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// datediff(unit, a, b): whole units from a to b, counted as boundaries
// crossed, so the time of day never matters for 'd' and the day never for
// 'm'.
void datediffFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 3) {
    sqlite3_result_null(ctx);
    return;
  }
  for (int i = 0; i < 3; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
      sqlite3_result_null(ctx);
      return;
    }
  }
  auto textOf = [&](int i) {
    const unsigned char* p = sqlite3_value_text(argv[i]);
    return std::string(p ? reinterpret_cast<const char*>(p) : "");
  };
  const std::string unit = lower(textOf(0));
  const std::optional<LocalDateTime> a = readTime(textOf(1));
  const std::optional<LocalDateTime> b = readTime(textOf(2));
  if (!a || !b) {
    sqlite3_result_null(ctx);
    return;
  }
  long long diff = 0;
  if (unit == "d") {
    diff = b->dayNumber() - a->dayNumber();
  } else if (unit == "m") {
    diff = (static_cast<long long>(b->year) * 12 + b->month) -
           (static_cast<long long>(a->year) * 12 + a->month);
  } else if (unit == "yyyy") {
    diff = b->year - a->year;
  } else {
    sqlite3_result_error(ctx, "datediff: unknown unit", -1);
    return;
  }
  sqlite3_result_int64(ctx, diff);
}

// Why a file could not be opened: damage is the only reason to set a file
// aside; a lock, a permission or a full disk says nothing about the data.
enum class OpenFault { None, Damaged, Other };

bool isDamage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Opens (creating when missing) and makes sure the file is a sound database
// with the four tables. Null when it is not, with the reason in `fault`.
sqlite3* openChecked(const std::string& path, std::string* error, OpenFault* fault = nullptr) {
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](const std::string& what, bool damaged) -> sqlite3* {
    if (error) *error = databaseError(db, what);
    if (fault) *fault = damaged ? OpenFault::Damaged : OpenFault::Other;
    if (db) sqlite3_close(db);
    return nullptr;
  };
  if (fault) *fault = OpenFault::None;
  if (rc != SQLITE_OK) return fail("打不开数据库文件 " + path, isDamage(rc));
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  // Damage shows here: a file that is not a database fails the first read,
  // a damaged one fails the quick check. Any other failure (a lock held too
  // long, no right to read) is not damage.
  sqlite3_stmt* check = nullptr;
  if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK)
    return fail("读不出数据库", isDamage(sqlite3_errcode(db)));
  const int step = sqlite3_step(check);
  bool sound = step == SQLITE_ROW;
  if (sound) {
    const unsigned char* verdict = sqlite3_column_text(check, 0);
    sound = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
  }
  const int stepCode = sqlite3_errcode(db);
  sqlite3_finalize(check);
  if (!sound) {
    // A quick check that ran and found faults is damage; one that could not
    // run says why through its error code.
    const bool ran = step == SQLITE_ROW;
    return fail("数据库文件已损坏", ran || isDamage(stepCode));
  }
  // Write-ahead logging: a reader (the daily backup, the statistics) never
  // holds up a posting, and a commit is one append. Where the folder does not
  // allow it the file keeps its rollback journal.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  for (const char* statement : kSchema) {
    if (sqlite3_exec(db, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
      return fail("无法建立数据表", isDamage(sqlite3_errcode(db)));
  }
  return db;
}

}  // namespace

// ---- RecordSet -------------------------------------------------------------

RecordSet::RecordSet(std::vector<std::string> columns, std::vector<std::vector<Value>> rows)
    : columns_(std::move(columns)), rows_(std::move(rows)) {}

const RecordSet::Value* RecordSet::field(std::string_view column) const {
  if (eof()) return nullptr;
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i] == column) return &rows_[pos_][i];
  }
  return nullptr;
}

int RecordSet::columnIndex(std::string_view column) const {
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i] == column) return static_cast<int>(i);
  }
  return -1;
}

std::string RecordSet::text(int column) const {
  if (eof() || column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return {};
  return asText(&rows_[pos_][static_cast<std::size_t>(column)]);
}

const RecordSet::Value* RecordSet::at(int column) const {
  if (eof() || column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return nullptr;
  return &rows_[pos_][static_cast<std::size_t>(column)];
}

std::string RecordSet::take(int column) {
  if (eof() || column < 0 || static_cast<std::size_t>(column) >= columns_.size()) return {};
  Value& v = rows_[pos_][static_cast<std::size_t>(column)];
  if (auto* s = std::get_if<std::string>(&v)) return std::move(*s);
  return asText(&v);
}

std::string RecordSet::text(std::string_view column) const { return asText(field(column)); }

std::string RecordSet::asText(const Value* v) {
  if (!v) return {};
  if (const auto* s = std::get_if<std::string>(v)) return *s;
  if (const auto* n = std::get_if<long long>(v)) return std::to_string(*n);
  if (const auto* d = std::get_if<double>(v)) return num::writeNumber(*d);
  return {};
}

// ---- RetailDatabase --------------------------------------------------------

RetailDatabase::RetailDatabase(std::string path) : path_(std::move(path)) {}

RetailDatabase::~RetailDatabase() { close(); }

std::string RetailDatabase::pathIn(const std::string& stationFolder) {
  return stationFolder + "/date/dat.mdb";
}

std::string RetailDatabase::backupPathOf(const std::string& path) {
  const fs::path p(path);
  return (p.parent_path() / "back" / p.filename()).string();
}

bool RetailDatabase::createFile(const std::string& path) {
  std::error_code ec;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  sqlite3* db = openChecked(path, nullptr);
  if (!db) return false;
  salessummary::ensure(db, nullptr);
  sqlite3_close(db);
  return true;
}

bool RetailDatabase::open() { return openFile(nullptr); }

bool RetailDatabase::openFile(bool* damaged) {
  close();
  std::error_code ec;
  const fs::path parent = fs::path(path_).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  OpenFault fault = OpenFault::None;
  db_ = openChecked(path_, &lastError_, &fault);
  if (damaged) *damaged = fault == OpenFault::Damaged;
  if (!db_) return false;
  // A file that cannot be written (or is locked) past its tables still opens:
  // without the summary the statistics read the lines.
  std::string summaryError;
  salesSummary_ = salessummary::ensure(db_, &summaryError, &progress_);
  sqlite3_create_function(db_, "datediff", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          &datediffFunction, nullptr, nullptr);
  return true;
}

RetailDatabase::Opening RetailDatabase::openWithRecovery(const LocalDateTime& now) {
  bool damaged = false;
  if (openFile(&damaged)) return Opening::Opened;
  // Only a damaged file is set aside; any other failure leaves the file as
  // it is and is reported.
  if (!damaged) return Opening::Failed;
  const fs::path live(path_);
  const fs::path setAside = live.parent_path() / (DateTimeText(now) + ".mdb");
  std::error_code ec;
  if (fs::exists(setAside, ec)) {
    lastError_ = "损坏的数据库文件无法移开：" + setAside.string() + " 已经存在";
    return Opening::Failed;
  }
  // The live file is renamed, never deleted: if it can't be moved it stays.
  fs::rename(live, setAside, ec);
  if (ec) {
    lastError_ = syserr::report("损坏的数据库文件无法移开", ec);
    return Opening::Failed;
  }
  // Its write-ahead log goes with it: left behind, it would be replayed into
  // the copy that takes the file's place.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path side(live.string() + suffix);
    std::error_code sideEc;
    if (fs::exists(side, sideEc)) fs::rename(side, setAside.string() + suffix, sideEc);
  }
  fs::copy_file(backupPath(), live, ec);
  if (ec) {
    lastError_ = syserr::report("无法复制安装时的数据库 " + backupPath(), ec);
    // Put the damaged file back rather than leave nothing in its place.
    std::error_code back;
    fs::rename(setAside, live, back);
    return Opening::Failed;
  }
  fs::permissions(live, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
  setAside_ = setAside.string();
  return Opening::Restored;
}

void RetailDatabase::close() {
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  statements_.clear();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  salesSummary_ = false;
}

// The statements the counter runs again and again (a sale's lines, the
// lookups) are prepared once and kept; one taken out for a call is put back
// reset when the call is done.
void RetailDatabase::release(std::string_view sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (statements_.size() >= kKeptStatements || statements_.count(std::string(sql))) {
    sqlite3_finalize(stmt);
    return;
  }
  statements_.emplace(std::string(sql), stmt);
}

sqlite3_stmt* RetailDatabase::prepare(std::string_view sql, const std::vector<SqlValue>& values) {
  if (!db_) {
    lastError_ = "零售数据库没有打开";
    return nullptr;
  }
  sqlite3_stmt* stmt = nullptr;
  if (auto kept = statements_.find(std::string(sql)); kept != statements_.end()) {
    stmt = kept->second;
    statements_.erase(kept);
  } else {
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) !=
            SQLITE_OK ||
        !stmt) {
      lastError_ = databaseError(db_, "");
      if (stmt) sqlite3_finalize(stmt);
      return nullptr;
    }
    // One statement per call: whatever follows it is refused, not ignored.
    const std::string_view rest(tail, sql.data() + sql.size() - tail);
    if (rest.find_first_not_of(" \t\r\n;") != std::string_view::npos) {
      lastError_ = "一次只能执行一条语句";
      sqlite3_finalize(stmt);
      return nullptr;
    }
  }
  if (sqlite3_bind_parameter_count(stmt) != static_cast<int>(values.size())) {
    lastError_ = "语句和它的数值个数不一致";
    sqlite3_finalize(stmt);
    return nullptr;
  }
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int at = static_cast<int>(i) + 1;
    const SqlValue::Holder& h = values[i].holder();
    int rc = SQLITE_OK;
    if (const auto* s = std::get_if<std::string>(&h)) {
      rc = sqlite3_bind_text(stmt, at, s->data(), static_cast<int>(s->size()), SQLITE_TRANSIENT);
    } else if (const auto* n = std::get_if<long long>(&h)) {
      rc = sqlite3_bind_int64(stmt, at, *n);
    } else if (const auto* d = std::get_if<double>(&h)) {
      rc = sqlite3_bind_double(stmt, at, *d);
    } else {
      rc = sqlite3_bind_null(stmt, at);
    }
    if (rc != SQLITE_OK) {
      lastError_ = databaseError(db_, "");
      sqlite3_finalize(stmt);
      return nullptr;
    }
  }
  return stmt;
}

bool RetailDatabase::execute(std::string_view sql, const std::vector<SqlValue>& values) {
  sqlite3_stmt* stmt = prepare(sql, values);
  if (!stmt) return false;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) lastError_ = databaseError(db_, "");
  release(sql, stmt);
  return rc == SQLITE_DONE;
}

RecordSet RetailDatabase::query(std::string_view sql, const std::vector<SqlValue>& values) {
  sqlite3_stmt* stmt = prepare(sql, values);
  if (!stmt) return {};
  const int n = sqlite3_column_count(stmt);
  std::vector<std::string> columns;
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    columns.emplace_back(name ? name : "");
  }
  std::vector<std::vector<RecordSet::Value>> rows;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<RecordSet::Value> row;
    row.reserve(n);
    for (int i = 0; i < n; ++i) {
      switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
          row.emplace_back(static_cast<long long>(sqlite3_column_int64(stmt, i)));
          break;
        case SQLITE_FLOAT:
          row.emplace_back(sqlite3_column_double(stmt, i));
          break;
        case SQLITE_NULL:
          row.emplace_back(std::monostate{});
          break;
        default: {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
          row.emplace_back(std::string(p ? p : "", sqlite3_column_bytes(stmt, i)));
        }
      }
    }
    rows.push_back(std::move(row));
  }
  if (rc != SQLITE_DONE) {
    lastError_ = databaseError(db_, "");
    release(sql, stmt);
    return {};
  }
  release(sql, stmt);
  return RecordSet(std::move(columns), std::move(rows));
}

// ---- copies ----------------------------------------------------------------

namespace {

bool syncFolder(const fs::path& folder) {
  FILE* f = std::fopen(folder.c_str(), "r");
  if (!f) return false;
  const bool ok = ::fsync(fileno(f)) == 0;
  std::fclose(f);
  return ok;
}

std::string errorOf(sqlite3* db, const std::string& what) { return databaseError(db, what); }

long pageCount(sqlite3* db) {
  sqlite3_stmt* count = nullptr;
  long pages = 0;
  if (sqlite3_prepare_v2(db, "PRAGMA page_count", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW)
    pages = static_cast<long>(sqlite3_column_int64(count, 0));
  sqlite3_finalize(count);
  return pages;
}

}  // namespace

bool RetailDatabase::backupFile(const std::string& source, const std::string& target,
                                std::string* error, const StepProgress* progress, bool* stopped) {
  if (stopped) *stopped = false;
  const std::string part = target + ".part";
  std::error_code ec;
  fs::remove(part, ec);
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  auto fail = [&](const std::string& what, sqlite3* db) {
    if (error) *error = errorOf(db, what);
    if (from) sqlite3_close(from);
    if (to) sqlite3_close(to);
    std::error_code removeEc;
    fs::remove(part, removeEc);
    return false;
  };
  // Opened for writing (never created) only so the write-ahead log can be
  // read whether or not another connection has the file open; nothing is
  // written through it.
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return fail("打不开数据库文件 " + source, from);
  sqlite3_busy_timeout(from, 5000);
  if (sqlite3_open_v2(part.c_str(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK)
    return fail("无法建立备份文件 " + part, to);
  // One step copies every page inside one read transaction of the source:
  // a consistent picture, while postings go on in the write-ahead log. A
  // copy that shows its progress goes a part at a time (a change of the
  // source in between starts it again, which only the counter's own postings
  // could do, and those wait while the user's copy runs).
  sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
  if (!copy) return fail("无法开始复制数据库", to);
  int rc = SQLITE_OK;
  {
    const bool parts = progress && progress->begin;
    StepReport report(progress, parts ? pageCount(from) : 0, kCopying, true);
    while (rc == SQLITE_OK) {
      rc = sqlite3_backup_step(copy, parts ? kPagesPerPart : -1);
      if (rc == SQLITE_OK &&
          !report.part(sqlite3_backup_pagecount(copy) - sqlite3_backup_remaining(copy))) {
        if (stopped) *stopped = true;
        break;
      }
    }
  }
  sqlite3_backup_finish(copy);
  if (stopped && *stopped) return fail("复制已停止", nullptr);
  if (rc != SQLITE_DONE) return fail("数据库没有复制完", to);
  // The copy is one self-contained file: no log beside it.
  if (sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("无法完成数据库的复制", to);
  sqlite3_close(from);
  from = nullptr;
  if (sqlite3_close(to) != SQLITE_OK) return fail("无法关闭复制好的数据库", to);
  to = nullptr;
  fs::rename(part, target, ec);
  if (ec) {
    if (error) *error = syserr::report("复制好的数据库无法改名为 " + target, ec);
    fs::remove(part, ec);
    return false;
  }
  syncFolder(fs::path(target).parent_path());
  return true;
}

bool RetailDatabase::restoreFrom(const std::string& source, bool* stopped) {
  if (stopped) *stopped = false;
  if (!db_) {
    lastError_ = "零售数据库没有打开";
    return false;
  }
  // The copy must itself be a sound retail database before it replaces
  // anything; it is only read.
  sqlite3* from = nullptr;
  auto refuse = [&](const std::string& what) {
    lastError_ = errorOf(from, what);
    if (from) sqlite3_close(from);
    return false;
  };
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return refuse("备份文件不存在：" + source);
  if (sqlite3_open_v2(source.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return refuse("打不开备份文件 " + source);
  // One part for the check, then the pages.
  StepReport report(&progress_, pageCount(from) + 1, kRestoring, true);
  bool stop = false;
  auto asked = [&](long done) {
    stop = stop || !report.part(done);
    return stop;
  };
  // The check reads the whole copy: it keeps telling, and a stop ends it.
  std::function<int()> poll = [&asked] { return asked(0) ? 1 : 0; };
  sqlite3_progress_handler(
      from, 20000, [](void* f) { return (*static_cast<std::function<int()>*>(f))(); }, &poll);
  sqlite3_stmt* checked = nullptr;
  bool sound = sqlite3_prepare_v2(from,
                                  "select (select count(*) from sqlite_master where type='table' "
                                  "and name in ('商品资料','供货商','单据表','销售表')), "
                                  "(select quick_check from pragma_quick_check)",
                                  -1, &checked, nullptr) == SQLITE_OK &&
               sqlite3_step(checked) == SQLITE_ROW && sqlite3_column_int(checked, 0) == 4;
  if (sound) {
    const unsigned char* verdict = sqlite3_column_text(checked, 1);
    sound = verdict && std::string(reinterpret_cast<const char*>(verdict)) == "ok";
  }
  if (checked) sqlite3_finalize(checked);
  sqlite3_progress_handler(from, 0, nullptr, nullptr);
  if (stop || asked(1)) {
    if (stopped) *stopped = true;
    return refuse("恢复已停止");
  }
  if (!sound) return refuse("不是完好的零售数据库：" + source);
  sqlite3_backup* copy = sqlite3_backup_init(db_, "main", from, "main");
  if (!copy) {
    lastError_ = databaseError(db_, "");
    sqlite3_close(from);
    return false;
  }
  // The pages go a part at a time inside one write transaction of this
  // database; stopped before the last, the transaction is rolled back.
  int rc = SQLITE_OK;
  while (rc == SQLITE_OK && !stop) {
    rc = sqlite3_backup_step(copy, kPagesPerPart);
    if (rc == SQLITE_OK) asked(1 + sqlite3_backup_pagecount(copy) - sqlite3_backup_remaining(copy));
  }
  sqlite3_backup_finish(copy);
  if (stop && rc != SQLITE_DONE) {
    if (stopped) *stopped = true;
    lastError_ = "恢复已停止";
    sqlite3_close(from);
    return false;
  }
  if (rc != SQLITE_DONE) lastError_ = databaseError(db_, "");
  sqlite3_close(from);
  if (rc != SQLITE_DONE) return false;
  // The copy may be older than the summary (or carry a different one).
  std::string summaryError;
  salesSummary_ = salessummary::ensure(db_, &summaryError, &progress_);
  return true;
}
