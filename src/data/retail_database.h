// The retail database: the goods sold over the counter, their suppliers, the
// receipts and the sale lines, in one SQLite file "date/dat.mdb" of the
// station folder (the name the station has always used). Its installed copy
// "date/back/dat.mdb" replaces it when it is damaged.
//
// Tables and columns (texts are compared without regard to ASCII case, as
// the station's queries always were; numbers are REAL):
//   商品资料  名称 规格 单位 单价 拼音码 备注 供货商
//   供货商    供货商名称 电话 地址 联系人 备注
//   单据表    单据编号 付款 找零 总金额 优惠 GZSJ 备注 YXX (default 'Y')
//   销售表    商品名称 规格 数量 单价 XSSJ 单据编号 单位 供货商
// Times (GZSJ, XSSJ) are SaleTimeText texts, not date values. Rows are linked
// by equal texts only; there are no keys between the tables. Beside them the
// file keeps summaries of the counted sales, maintained by triggers
// (data/sales_summary.h).
//
// Statements are written with "?" for every value and the values are bound,
// never pasted into the text. LIKE keeps its "%" wildcards (the caller puts
// them into the bound value: "%" + code + "%"). For the statistics the
// connection knows
//   datediff(unit, a, b)  whole units from date-time text a to b: 'd' counts
//                         day boundaries (the times of day do not matter),
//                         'm' month boundaries, 'yyyy' year boundaries.
//                         a and b are SaleTimeText ("2024-3-5 9:8:7"), a date
//                         ("2024-3-5") or a month ("2024-3", its first day);
//                         anything else gives NULL, which matches nothing.
// so "datediff('d',XSSJ,?)=0" with "2024-3-5" finds the sale lines of that
// day and "datediff('m',XSSJ,?)=0" with "2024-3" those of March 2024.
//
// One connection, used on the window thread. A query that fails (no
// connection, a bad statement) reads as no record. The file keeps a
// write-ahead log ("-wal" and "-shm" beside it while it is open).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "data/clock.h"
#include "data/step_progress.h"

struct sqlite3;
struct sqlite3_stmt;

// A value bound to a "?" of a statement: text, number or NULL.
class SqlValue {
 public:
  using Holder = std::variant<std::monostate, long long, double, std::string>;

  SqlValue() = default;  // NULL
  SqlValue(std::string text) : v_(std::move(text)) {}
  SqlValue(std::string_view text) : v_(std::string(text)) {}
  SqlValue(const char* text) : v_(std::string(text)) {}
  SqlValue(double number) : v_(number) {}
  SqlValue(float number) : v_(static_cast<double>(number)) {}
  SqlValue(int number) : v_(static_cast<long long>(number)) {}
  SqlValue(long long number) : v_(number) {}

  const Holder& holder() const { return v_; }

 private:
  Holder v_;
};

// The rows a query returned, with a cursor: record count, end of records,
// first and next, fields by column name.
class RecordSet {
 public:
  using Value = std::variant<std::monostate, long long, double, std::string>;

  RecordSet() = default;
  RecordSet(std::vector<std::string> columns, std::vector<std::vector<Value>> rows);

  int recordCount() const { return static_cast<int>(rows_.size()); }
  bool empty() const { return rows_.empty(); }
  // True when the cursor is past the last record (always for no record).
  bool eof() const { return pos_ >= rows_.size(); }
  void moveFirst() { pos_ = 0; }
  void moveNext() {
    if (pos_ < rows_.size()) ++pos_;
  }
  const std::vector<std::string>& columns() const { return columns_; }

  // The field of the current record as text: texts as stored, whole numbers
  // in digits, other numbers in their shortest plain decimal form, NULL as
  // empty text. Empty text at the end of records or for an unknown column.
  // Money is read through this text (retail/money.h readCents), never
  // through a binary floating-point number.
  std::string text(std::string_view column) const;
  // The same by the column's place (columnIndex, -1 for none): a reader of
  // many records looks each name up once.
  int columnIndex(std::string_view column) const;
  std::string text(int column) const;
  // The text of a text field, moved out of the current record (for a reader
  // that reads each record once); other fields as text().
  std::string take(int column);
  // The field itself (nullptr at the end of records or for no column).
  const Value* at(int column) const;

 private:
  const Value* field(std::string_view column) const;
  static std::string asText(const Value* v);

  std::vector<std::string> columns_;
  std::vector<std::vector<Value>> rows_;
  std::size_t pos_ = 0;
};

class RetailDatabase {
 public:
  enum class Opening {
    Opened,    // the database is open
    Restored,  // it was damaged: set aside, replaced by the backup copy, left closed
    Failed,    // it could not be opened (lastError() says why); the file is untouched
  };

  // `path` is the database file ("<station>/date/dat.mdb"); the backup copy
  // is "back/dat.mdb" beside it. Nothing is opened yet.
  explicit RetailDatabase(std::string path);
  ~RetailDatabase();
  RetailDatabase(const RetailDatabase&) = delete;
  RetailDatabase& operator=(const RetailDatabase&) = delete;

  // The database file of a station folder and its backup copy.
  static std::string pathIn(const std::string& stationFolder);
  static std::string backupPathOf(const std::string& path);
  // Creates the file with the four tables (or adds what is missing to an
  // existing database). False when it cannot be written or is not a
  // database.
  static bool createFile(const std::string& path);

  const std::string& path() const { return path_; }
  std::string backupPath() const { return backupPathOf(path_); }

  // Opens the file (created with its tables when missing, tables added when
  // missing). False, and left closed, when the file is not a database or is
  // damaged. Opening again closes the earlier connection first.
  bool open();
  // open(); when the file is damaged (not a database, or its quick check
  // finds faults) it is renamed to "date/" + DateTimeText(now) + ".mdb" and
  // the backup copy is copied in its place. The caller then tells the user
  // and ends the program; the next start uses the restored copy. Any other
  // failure (a lock, no right to read or write) leaves the file alone.
  Opening openWithRecovery(const LocalDateTime& now);
  // Where the last openWithRecovery() that answered Restored put the damaged
  // file (empty before).
  const std::string& setAsidePath() const { return setAside_; }
  bool isOpen() const { return db_ != nullptr; }
  void close();

  // A consistent copy of the database file `source` in `target`, made with
  // SQLite's online backup through a connection of its own, so it may run on
  // a worker thread while the counter goes on posting (the file keeps a
  // write-ahead log, so the copy's read holds no one up). The copy is
  // written beside the target and renamed when complete: `target` is a whole
  // database or untouched. False with the reason in *error. With `progress`
  // the pages are copied a part at a time, told there, and the copy may be
  // stopped (*stopped is then set).
  static bool backupFile(const std::string& source, const std::string& target, std::string* error,
                         const StepProgress* progress = nullptr, bool* stopped = nullptr);
  // Replaces the whole content of this open database with the database in
  // `source`, in one transaction (other connections see the old or the new
  // content, never a mixture). `source` must be a sound database; false
  // otherwise or when the copy fails, with the content unchanged. The check
  // and the copy tell their parts to progress() and may be stopped, which
  // leaves the content unchanged too (*stopped is then set); the summary is
  // then brought up to date for the new content.
  bool restoreFrom(const std::string& source, bool* stopped = nullptr);

  // Where the long steps of this database (the summary built for an older
  // file when it is opened, a restore) tell their progress.
  void setProgress(StepProgress progress) { progress_ = std::move(progress); }
  const StepProgress& progress() const { return progress_; }
  static constexpr const char* kCopying = "正在另存零售数据库";
  static constexpr const char* kRestoring = "正在检查并恢复零售数据库备份";
  // The pages copied per part of a copy that tells its progress.
  static constexpr int kPagesPerPart = 256;

  // Runs one statement with its values bound in order; true on success.
  bool execute(std::string_view sql, const std::vector<SqlValue>& values = {});
  // Runs one query; a failure gives an empty record set.
  RecordSet query(std::string_view sql, const std::vector<SqlValue>& values = {});
  // The database's message of the last failure (for logs and tests).
  const std::string& lastError() const { return lastError_; }
  // The summaries of counted sales (data/sales_summary.h) are present
  // and kept by the file's triggers; false when they could not be built.
  bool hasSalesSummary() const { return salesSummary_; }

 private:
  bool openFile(bool* damaged);
  sqlite3_stmt* prepare(std::string_view sql, const std::vector<SqlValue>& values);
  void release(std::string_view sql, sqlite3_stmt* stmt);

  static constexpr std::size_t kKeptStatements = 64;

  std::string path_;
  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  std::string lastError_;
  std::string setAside_;
  bool salesSummary_ = false;
  StepProgress progress_;
};
