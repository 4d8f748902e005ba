#include "data/record_file.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <unordered_map>

#include "data/day_time.h"
#include "data/numbers.h"
#include "data/text.h"

namespace {

using Type = RecordFieldType;

// Marks a database as one of our record files ("MKRF") and its layout
// version, both in the SQLite header, so a foreign file is recognised from
// its first 100 bytes without SQLite ever opening (and possibly touching) it.
constexpr std::uint32_t kApplicationId = 0x4D4B5246;
constexpr std::uint32_t kLayoutVersion = 1;

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

struct Template {
  std::string_view table;
  std::vector<RecordField> fields;
  // A field looked up by value often enough to deserve an index (0: none).
  // Orders are found by their order number whenever the mall order list is
  // shown, and the file grows without bound.
  int indexedField = 0;
  // A field read by range (0: none). The statistics of mall orders read the
  // orders still running on a day: those whose last delivery day is not
  // before it. Made at opening when missing (files made before it lack it).
  int rangeField = 0;
};

RecordField text(const char* name, int width) { return {name, Type::Text, width}; }
RecordField typed(const char* name, Type type) { return {name, type, 0}; }

const std::vector<Template>& templates() {
  static const std::vector<Template> all = [] {
    std::vector<Template> t;
    t.push_back(
        {"员工",
         {text("工号", 4), text("姓名", 8), text("职务", 10), text("基本工资", 20),
          text("联系电话", 12), text("家庭住址", 30), text("证件号码", 18), text("密码", 40)}});
    t.push_back(
        {"品名",
         {text("编码", 4), text("品名", 36), text("规格", 6), text("单位", 2), text("进货价", 6),
          text("销售价", 6), text("进货数量", 6), text("原有数量", 6), text("定价1", 6),
          text("定价2", 6), text("定价3", 6), text("定价4", 6), text("定价5", 6)}});
    t.push_back({"订单",
                 {text("订单ID", 20), text("订单编号", 20), text("产品编号", 20), text("品名", 60),
                  typed("数量", Type::Integer), typed("订金", Type::Single), text("起始日期", 10),
                  text("结束日期", 10), text("购买人ID", 20), text("状态", 2), text("姓名", 20),
                  text("电话", 20), text("城市", 60), text("地址", 60), text("员工ID", 11),
                  typed("单价", Type::Single), text("停送日期", 512)},
                 2,
                 8});
    t.push_back({"停送", {typed("日期", Type::DateTime), text("送奶员编号", 11)}});
    t.push_back({"图片", {text("商品编号", 11), text("商品名称", 256), text("图片路径", 256)}});
    return t;
  }();
  return all;
}

const Template* findTemplate(std::string_view table) {
  for (const Template& t : templates())
    if (t.table == table) return &t;
  return nullptr;
}

const char* typeName(Type type) {
  switch (type) {
    case Type::Text:
      return "text";
    case Type::Integer:
      return "int32";
    case Type::Single:
      return "float32";
    case Type::DateTime:
      return "datetime";
  }
  return "text";
}

std::optional<Type> typeOfName(std::string_view name) {
  for (Type t : {Type::Text, Type::Integer, Type::Single, Type::DateTime})
    if (name == typeName(t)) return t;
  return std::nullopt;
}

const char* columnType(Type type) {
  switch (type) {
    case Type::Integer:
      return "INTEGER";
    case Type::Single:
      return "REAL";
    default:
      return "TEXT";
  }
}

std::string column(std::size_t index) {
  std::string name = "f";
  name += std::to_string(index + 1);
  return name;
}

// ---- values -----------------------------------------------------------------

std::string singleText(float f) {
  if (f == 0.0f) f = 0.0f;  // no "-0"
  std::array<char, 128> buf;
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), f, std::chars_format::fixed);
  return std::string(buf.data(), r.ptr);
}

std::string isoText(const LocalDateTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return buf;
}

std::string shownDateTime(std::string_view stored) {
  std::optional<LocalDateTime> t = readDateTime(stored);
  if (!t) return {};
  t->millisecond = 0;
  return DateTimeText(*t);
}

// A written value as it is stored and as it reads back.
struct Stored {
  enum Kind { Null, Integer, Real, Text } kind = Null;
  long long integer = 0;
  double real = 0;
  std::string text;   // Text: the stored text
  std::string shown;  // what read() gives
};

Stored storedValue(const RecordField& field, std::string_view value) {
  Stored s;
  switch (field.type) {
    case Type::Text:
      s.kind = Stored::Text;
      s.text = text::cutToGbkBytes(value, static_cast<std::size_t>(field.width));
      s.shown = s.text;
      break;
    case Type::Integer:
      s.kind = Stored::Integer;
      s.integer = std::clamp<long long>(num::readWhole(value), std::numeric_limits<int32_t>::min(),
                                        std::numeric_limits<int32_t>::max());
      s.shown = std::to_string(s.integer);
      break;
    case Type::Single: {
      double d = num::readNumber(value);
      if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) d = 0;
      float f = static_cast<float>(d);
      s.kind = Stored::Real;
      s.real = f;
      s.shown = singleText(f);
      break;
    }
    case Type::DateTime:
      if (std::optional<LocalDateTime> t = readDateTime(value)) {
        t->millisecond = 0;
        s.kind = Stored::Text;
        s.text = isoText(*t);
        s.shown = DateTimeText(*t);
      }
      break;
  }
  return s;
}

int bindStored(sqlite3_stmt* st, int index, const Stored& s) {
  switch (s.kind) {
    case Stored::Integer:
      return sqlite3_bind_int64(st, index, s.integer);
    case Stored::Real:
      return sqlite3_bind_double(st, index, s.real);
    case Stored::Text:
      return sqlite3_bind_text(st, index, s.text.data(), static_cast<int>(s.text.size()),
                               SQLITE_TRANSIENT);
    case Stored::Null:
      break;
  }
  return sqlite3_bind_null(st, index);
}

// The text read() gives for a column of a fetched row, made in place (a
// full read of a table makes one per field of every record). The column is
// taken once as a value and read through it: a connection of this file is
// used by one thread only (see the header), so the value needs no guard,
// and a text's bytes and length come without a second column lookup.
[[gnu::always_inline]] inline std::string shownColumn(sqlite3_stmt* st, int col, Type type) {
  sqlite3_value* v = sqlite3_column_value(st, col);
  switch (type) {
    case Type::Text: {
      const unsigned char* p = sqlite3_value_text(v);
      if (!p) return {};
      return std::string(reinterpret_cast<const char*>(p),
                         static_cast<std::size_t>(sqlite3_value_bytes(v)));
    }
    case Type::Integer: {
      std::array<char, 24> buf;
      auto r = std::to_chars(buf.data(), buf.data() + buf.size(),
                             static_cast<long long>(sqlite3_value_int64(v)));
      return std::string(buf.data(), r.ptr);
    }
    case Type::Single:
      return singleText(static_cast<float>(sqlite3_value_double(v)));
    case Type::DateTime: {
      const unsigned char* p = sqlite3_value_text(v);
      return p ? shownDateTime(reinterpret_cast<const char*>(p)) : std::string();
    }
  }
  return {};
}

// The same into `out`, keeping its buffer for a text (a reader that hands
// the same values over record after record).
void shownColumnInto(sqlite3_stmt* st, int col, Type type, std::string& out) {
  if (type != Type::Text) {
    out = shownColumn(st, col, type);
    return;
  }
  const unsigned char* p = sqlite3_column_text(st, col);
  if (p)
    out.assign(reinterpret_cast<const char*>(p),
               static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
  else
    out.clear();
}

// ---- SQLite handles ---------------------------------------------------------

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

Stmt prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v3(db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &st, nullptr) != SQLITE_OK) {
    sqlite3_finalize(st);
    return nullptr;
  }
  return Stmt(st);
}

bool exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string sqlLiteral(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// ---- files ------------------------------------------------------------------

std::uint32_t bigEndian(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// True when the file's header is an SQLite header carrying our marks.
bool carriesOurHeader(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<unsigned char, 100> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return false;
  static constexpr char kMagic[] = "SQLite format 3";  // with its closing zero: 16 bytes
  return std::memcmp(h.data(), kMagic, sizeof kMagic) == 0 &&
         bigEndian(h.data() + 68) == kApplicationId && bigEndian(h.data() + 60) == kLayoutVersion;
}

// The journal files SQLite keeps beside a database.
void removeJournals(const std::filesystem::path& path) {
  std::error_code ec;
  for (const char* suffix : {"-wal", "-shm", "-journal"})
    std::filesystem::remove(path.string() + suffix, ec);
}

void removeDatabaseFiles(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
  removeJournals(path);
}

// Writes the template to a file of its own beside the target and then links
// it in under the target's name. A crash leaves either no file or a complete
// one, and a file that appeared meanwhile is never replaced.
bool createFromTemplate(const std::filesystem::path& path, const Template& tmpl) {
  const std::filesystem::path tmp = path.parent_path() / ("." + path.filename().string() + "." +
                                                          std::to_string(::getpid()) + ".new");
  removeDatabaseFiles(tmp);

  std::string sql = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                    ";PRAGMA user_version=" + std::to_string(kLayoutVersion) +
                    ";BEGIN;"
                    "CREATE TABLE fields(position INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                    "type TEXT NOT NULL, width INTEGER NOT NULL);"
                    "CREATE TABLE records(id INTEGER PRIMARY KEY";
  for (std::size_t i = 0; i < tmpl.fields.size(); ++i)
    sql += ", " + column(i) + " " + columnType(tmpl.fields[i].type);
  sql += ");";
  for (std::size_t i = 0; i < tmpl.fields.size(); ++i) {
    const RecordField& f = tmpl.fields[i];
    sql += "INSERT INTO fields VALUES(" + std::to_string(i + 1) + "," + sqlLiteral(f.name) + "," +
           sqlLiteral(typeName(f.type)) + "," + std::to_string(f.width) + ");";
  }
  if (tmpl.indexedField > 0)
    sql += "CREATE INDEX records_" + column(tmpl.indexedField - 1) + " ON records(" +
           column(tmpl.indexedField - 1) + ");";
  sql += "COMMIT;PRAGMA journal_mode=WAL;";

  bool ok = false;
  {
    sqlite3* raw = nullptr;
    int rc =
        sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db db(raw);
    ok = rc == SQLITE_OK && exec(db.get(), sql);
    // Closing the only connection folds the journal into the file and
    // removes it, so the file below is complete on its own.
    if (sqlite3_close(db.release()) != SQLITE_OK) ok = false;
  }
  if (ok) {
    if (::link(tmp.c_str(), path.c_str()) != 0) {
      if (errno == EEXIST) {
        // Someone else created it meanwhile: theirs stays.
      } else {
        // A file system without hard links: rename, still never over a file.
        std::error_code ec;
        ok = !std::filesystem::exists(path, ec) && std::rename(tmp.c_str(), path.c_str()) == 0;
      }
    }
  }
  removeDatabaseFiles(tmp);
  return ok;
}

// Pinyin names of files stay plain: letters, digits, '_' and '-'.
bool isPlainFileStem(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// ---- one open table -----------------------------------------------------------

struct RecordFile::Table {
  // Declared first so that it is closed after every statement is finalized.
  Db db;
  std::string name;
  std::vector<RecordField> fields;
  std::vector<sqlite3_int64> ids;  // record number i+1 is row ids[i]

  std::size_t cur = kNone;
  // The last move was first/next/find: read through the stream below.
  bool sequential = false;

  // Reading a table start to end is the common use (statistics, stop days):
  // one statement walks the records in id order and read() takes a field
  // straight from its current row, with no copy of the record in between.
  // streamAt is the record number (from 0) of that row, kNone when the
  // statement is not on a row. Every write ends the walk first, so the
  // statement never holds a row older than the file.
  Stmt stream;  // records from an id on, in id order
  std::size_t streamAt = kNone;

  // Cached records (a jump, an appended record): windowCount records from
  // windowFirst, fields.size() texts each, as read() gives them.
  std::size_t windowFirst = 0;
  std::size_t windowCount = 0;
  std::vector<std::string> cells;

  Stmt range;  // records from an id on, in id order, up to a count
  Stmt insert;
  Stmt erase;                 // made on first use
  std::vector<Stmt> update;   // per field, made on first use
  std::vector<Stmt> seek;     // per text field, made on first use
  std::vector<Stmt> present;  // per text field, made on first use

  ~Table() {
    // Statements before the connection.
    stream.reset();
    range.reset();
    insert.reset();
    erase.reset();
    update.clear();
    seek.clear();
    present.clear();
  }

  int fieldIndex(std::string_view fieldName) const {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].name == fieldName) return static_cast<int>(i);
    return -1;
  }

  void fetch(std::size_t index, std::size_t want) {
    windowFirst = index;
    windowCount = 0;
    want = std::min(want, ids.size() - index);
    const std::size_t n = fields.size();
    if (cells.size() < want * n) cells.resize(want * n);
    sqlite3_stmt* st = range.get();
    sqlite3_bind_int64(st, 1, ids[index]);
    sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(want));
    while (windowCount < want && sqlite3_step(st) == SQLITE_ROW) {
      // Rows come in id order; stop at any gap so cached texts always
      // belong to the record number they are filed under.
      if (sqlite3_column_int64(st, 0) != ids[index + windowCount]) break;
      std::string* row = &cells[windowCount * n];
      for (std::size_t f = 0; f < n; ++f)
        shownColumnInto(st, static_cast<int>(f + 1), fields[f].type, row[f]);
      ++windowCount;
    }
    sqlite3_reset(st);
  }

  bool cached(std::size_t index) const {
    return index >= windowFirst && index < windowFirst + windowCount;
  }

  // The cached texts of the current record, fetched when needed; nullptr
  // when there is no current record or it cannot be read.
  const std::string* currentRow() {
    if (cur == kNone) return nullptr;
    if (!cached(cur)) fetch(cur, 1);
    if (!cached(cur)) return nullptr;
    return &cells[(cur - windowFirst) * fields.size()];
  }

  // The stream on the current record: one step from the record before it,
  // a seek from anywhere else; nullptr when it cannot be read.
  sqlite3_stmt* streamRow() {
    sqlite3_stmt* st = stream.get();
    if (streamAt == cur) return st;
    if (streamAt != kNone && streamAt + 1 == cur && sqlite3_step(st) == SQLITE_ROW &&
        sqlite3_column_int64(st, 0) == ids[cur]) {
      streamAt = cur;
      return st;
    }
    sqlite3_reset(st);
    streamAt = kNone;
    sqlite3_bind_int64(st, 1, ids[cur]);
    if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int64(st, 0) == ids[cur]) {
      streamAt = cur;
      return st;
    }
    endStream();
    return nullptr;
  }

  // Off its row: the file's read lock is given back before anything writes.
  void endStream() {
    if (streamAt == kNone) return;
    sqlite3_reset(stream.get());
    streamAt = kNone;
  }

  std::string read(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= fields.size() || cur == kNone) return {};
    const Type type = fields[static_cast<std::size_t>(index)].type;
    if (streamAt == cur && sequential && !cached(cur))
      return shownColumn(stream.get(), index + 1, type);
    if (sequential && !cached(cur)) {
      sqlite3_stmt* st = streamRow();
      return st ? shownColumn(st, index + 1, type) : std::string();
    }
    const std::string* row = currentRow();
    return row ? row[index] : std::string();
  }

  bool write(int index, std::string_view value) {
    if (cur == kNone || index < 0) return false;
    endStream();
    Stmt& st = update[static_cast<std::size_t>(index)];
    if (!st)
      st = prepare(db.get(), "UPDATE records SET " + column(static_cast<std::size_t>(index)) +
                                 "=?1 WHERE id=?2");
    if (!st) return false;
    Stored s = storedValue(fields[static_cast<std::size_t>(index)], value);
    bindStored(st.get(), 1, s);
    sqlite3_bind_int64(st.get(), 2, ids[cur]);
    bool ok = sqlite3_step(st.get()) == SQLITE_DONE && sqlite3_changes(db.get()) == 1;
    sqlite3_reset(st.get());
    sqlite3_clear_bindings(st.get());
    if (ok && cached(cur))
      cells[(cur - windowFirst) * fields.size() + static_cast<std::size_t>(index)] =
          std::move(s.shown);
    return ok;
  }

  bool append(const std::vector<std::string>& values) {
    const std::size_t n = fields.size();
    if (values.size() > n) return false;
    endStream();
    std::vector<Stored> stored;
    stored.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
      stored.push_back(storedValue(fields[i], i < values.size() ? values[i] : std::string()));
    sqlite3_stmt* st = insert.get();
    for (std::size_t i = 0; i < n; ++i) bindStored(st, static_cast<int>(i + 1), stored[i]);
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (!ok) return false;
    ids.push_back(sqlite3_last_insert_rowid(db.get()));
    cur = ids.size() - 1;
    sequential = false;
    // The new record is current: cache it as written, no need to read it back.
    if (cells.size() < n) cells.resize(n);
    for (std::size_t i = 0; i < n; ++i) cells[i] = std::move(stored[i].shown);
    windowFirst = cur;
    windowCount = 1;
    return true;
  }

  bool removeCurrent() {
    if (cur == kNone) return false;
    endStream();
    if (!erase) erase = prepare(db.get(), "DELETE FROM records WHERE id=?1");
    if (!erase) return false;
    sqlite3_bind_int64(erase.get(), 1, ids[cur]);
    const bool ok = sqlite3_step(erase.get()) == SQLITE_DONE && sqlite3_changes(db.get()) == 1;
    sqlite3_reset(erase.get());
    if (!ok) return false;
    ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(cur));
    // The cached texts are filed under record numbers, which have moved.
    windowCount = 0;
    sequential = false;
    if (cur >= ids.size()) cur = kNone;
    return true;
  }

  // The first record from the current one on whose text field `index` is
  // exactly `value`, searched by SQLite (and its index where there is one).
  bool seekText(std::size_t index, std::string_view value) {
    Stmt& st = seek[index];
    if (!st)
      st = prepare(db.get(), "SELECT id FROM records WHERE id>=?1 AND " + column(index) +
                                 "=?2 ORDER BY id LIMIT 1");
    if (!st) return false;
    sqlite3_bind_int64(st.get(), 1, ids[cur]);
    sqlite3_bind_text(st.get(), 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    std::optional<sqlite3_int64> found;
    if (sqlite3_step(st.get()) == SQLITE_ROW) found = sqlite3_column_int64(st.get(), 0);
    sqlite3_reset(st.get());
    sqlite3_clear_bindings(st.get());
    cur = kNone;
    if (!found) return false;
    auto it = std::lower_bound(ids.begin(), ids.end(), *found);
    if (it == ids.end() || *it != *found) return false;
    cur = static_cast<std::size_t>(it - ids.begin());
    sequential = false;
    return true;
  }
};

namespace {

std::unique_ptr<RecordFile::Table> openFile(const std::filesystem::path& path,
                                            std::string_view name, const Template* tmpl) {
  if (!carriesOurHeader(path)) return nullptr;
  auto t = std::make_unique<RecordFile::Table>();
  t->name = std::string(name);
  sqlite3* raw = nullptr;
  // One thread uses the connection (see the header): no per-call mutex.
  int rc =
      sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  t->db.reset(raw);
  if (rc != SQLITE_OK) return nullptr;
  sqlite3* db = t->db.get();
  sqlite3_busy_timeout(db, 1000);
  // The file belongs to this object for the whole run: it holds the record
  // numbers in memory, so no other connection may change the file meanwhile
  // (another object or process opening it waits a second, then fails). The
  // lock is taken once instead of at every statement (which cost a few
  // microseconds of file locking per record fetched), and without another
  // connection the journal index lives in memory, not in a shared "-shm"
  // file. Set before the first read so it holds from the start.
  if (!exec(db, "PRAGMA locking_mode=EXCLUSIVE")) return nullptr;

  // The field definitions the file carries must be complete, and for a name
  // with a template they must be that template.
  Stmt defs = prepare(db, "SELECT position, name, type, width FROM fields ORDER BY position");
  if (!defs) return nullptr;
  while ((rc = sqlite3_step(defs.get())) == SQLITE_ROW) {
    const unsigned char* fname = sqlite3_column_text(defs.get(), 1);
    const unsigned char* ftype = sqlite3_column_text(defs.get(), 2);
    std::optional<Type> type =
        ftype ? typeOfName(reinterpret_cast<const char*>(ftype)) : std::nullopt;
    if (sqlite3_column_int64(defs.get(), 0) != static_cast<sqlite3_int64>(t->fields.size() + 1) ||
        !fname || !type)
      return nullptr;
    t->fields.push_back({reinterpret_cast<const char*>(fname), *type,
                         static_cast<int>(sqlite3_column_int64(defs.get(), 3))});
  }
  defs.reset();
  if (rc != SQLITE_DONE || t->fields.empty()) return nullptr;
  if (tmpl && tmpl->fields != t->fields) return nullptr;

  std::string cols, params;
  for (std::size_t i = 0; i < t->fields.size(); ++i) {
    cols += (i ? "," : "") + column(i);
    params += (i ? ",?" : "?") + std::to_string(i + 1);
  }
  t->stream = prepare(db, "SELECT id," + cols + " FROM records WHERE id>=?1 ORDER BY id");
  t->range = prepare(db, "SELECT id," + cols + " FROM records WHERE id>=?1 ORDER BY id LIMIT ?2");
  t->insert = prepare(db, "INSERT INTO records(" + cols + ") VALUES(" + params + ")");
  Stmt idList = prepare(db, "SELECT id FROM records ORDER BY id");
  if (!t->stream || !t->range || !t->insert || !idList) return nullptr;

  // WAL: an append is one short write to the journal and a killed process
  // loses nothing already committed; NORMAL skips the flush to the disk at
  // each commit, which only a power cut could make count. Reading through a
  // memory map spares a system call per page, which halves the time of a
  // jump to a record that is not cached.
  if (!exec(db, "PRAGMA journal_mode=WAL;PRAGMA synchronous=NORMAL;PRAGMA mmap_size=268435456"))
    return nullptr;
  // An index is no change of the table's layout: a file made before the
  // index was known gets it here, once.
  if (tmpl && tmpl->rangeField > 0) {
    const std::string col = column(static_cast<std::size_t>(tmpl->rangeField - 1));
    if (!exec(db, "CREATE INDEX IF NOT EXISTS records_" + col + " ON records(" + col + ")"))
      return nullptr;
  }

  while ((rc = sqlite3_step(idList.get())) == SQLITE_ROW)
    t->ids.push_back(sqlite3_column_int64(idList.get(), 0));
  if (rc != SQLITE_DONE) return nullptr;
  t->update.resize(t->fields.size());
  t->seek.resize(t->fields.size());
  t->present.resize(t->fields.size());
  t->cur = t->ids.empty() ? kNone : 0;
  return t;
}

const std::vector<RecordField> kNoFields;

}  // namespace

// ---- RecordFile ---------------------------------------------------------------

RecordFile::RecordFile(std::filesystem::path folder) : folder_(std::move(folder)) {}

RecordFile::~RecordFile() = default;

const std::vector<RecordField>* RecordFile::templateOf(std::string_view tableName) {
  const Template* t = findTemplate(tableName);
  return t ? &t->fields : nullptr;
}

std::filesystem::path RecordFile::filePath(std::string_view tableName) const {
  std::string stem = text::toPinyin(tableName);
  if (!isPlainFileStem(stem)) return {};
  return folder_ / "lxdz" / (stem + ".key");
}

RecordFile::Table* RecordFile::tableNamed(std::string_view name) const {
  auto it = tables_.find(name);
  return it == tables_.end() ? nullptr : it->second.get();
}

bool RecordFile::openTable(std::string_view name) {
  if (Table* t = tableNamed(name)) {
    current_ = t;
    return true;
  }
  const std::filesystem::path path = filePath(name);
  if (path.empty()) return false;
  const Template* tmpl = findTemplate(name);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (ec || !tmpl) return false;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return false;
    // A journal left by a run that crashed after its file was deleted (the
    // orders file is deleted to start it afresh) belongs to the old file;
    // SQLite would replay it into the new one.
    removeJournals(path);
    if (!createFromTemplate(path, *tmpl)) return false;
  }
  std::unique_ptr<Table> t = openFile(path, name, tmpl);
  if (!t) return false;
  current_ = t.get();
  tables_.emplace(std::string(name), std::move(t));
  return true;
}

bool RecordFile::isOpen(std::string_view name) const { return tableNamed(name) != nullptr; }

bool RecordFile::closeTable(std::string_view name) {
  auto it = tables_.find(name);
  if (it == tables_.end()) return false;
  if (current_ == it->second.get()) current_ = nullptr;
  tables_.erase(it);
  return true;
}

bool RecordFile::selectTable(std::string_view name) {
  current_ = tableNamed(name);
  return current_ != nullptr;
}

std::string RecordFile::currentTable() const { return current_ ? current_->name : std::string(); }

bool RecordFile::first() {
  if (!current_) return false;
  current_->sequential = true;
  current_->cur = current_->ids.empty() ? kNone : 0;
  return current_->cur != kNone;
}

bool RecordFile::goTo(long long number) {
  if (!current_) return false;
  current_->sequential = false;
  const bool inRange = number >= 1 && static_cast<std::size_t>(number) <= current_->ids.size();
  current_->cur = inRange ? static_cast<std::size_t>(number - 1) : kNone;
  return inRange;
}

bool RecordFile::next() {
  if (!current_ || current_->cur == kNone) return false;
  current_->sequential = true;
  if (++current_->cur >= current_->ids.size()) current_->cur = kNone;
  return current_->cur != kNone;
}

long long RecordFile::count() const {
  return current_ ? static_cast<long long>(current_->ids.size()) : 0;
}

long long RecordFile::position() const {
  return current_ && current_->cur != kNone ? static_cast<long long>(current_->cur) + 1 : 0;
}

std::string RecordFile::read(int fieldNumber) const {
  return current_ ? current_->read(fieldNumber - 1) : std::string();
}

std::string RecordFile::read(std::string_view fieldName) const {
  return current_ ? current_->read(current_->fieldIndex(fieldName)) : std::string();
}

bool RecordFile::write(std::string_view fieldName, std::string_view tableName,
                       std::string_view value) {
  Table* t = tableNamed(tableName);
  return t && t->write(t->fieldIndex(fieldName), value);
}

bool RecordFile::append(const std::vector<std::string>& values) {
  return current_ && current_->append(values);
}

bool RecordFile::remove() { return current_ && current_->removeCurrent(); }

bool RecordFile::find(std::string_view fieldName, std::string_view value) {
  Table* t = current_;
  if (!t || t->cur == kNone) return false;
  const int index = t->fieldIndex(fieldName);
  if (index < 0) {
    t->cur = kNone;
    return false;
  }
  if (t->fields[static_cast<std::size_t>(index)].type == Type::Text)
    return t->seekText(static_cast<std::size_t>(index), value);
  return find([&](const RecordFile& f) { return f.current_->read(index) == value; });
}

bool RecordFile::find(const std::function<bool(const RecordFile&)>& condition) {
  Table* t = current_;
  if (!t || t->cur == kNone) return false;
  for (std::size_t i = t->cur; i < t->ids.size(); ++i) {
    t->cur = i;
    t->sequential = true;
    if (condition(*this)) return true;
  }
  t->cur = kNone;
  return false;
}

std::optional<std::vector<long long>> RecordFile::recordsAtLeast(std::string_view fieldName,
                                                                 std::string_view lowest) {
  Table* t = current_;
  if (!t) return std::nullopt;
  const int index = t->fieldIndex(fieldName);
  if (index < 0 || t->fields[static_cast<std::size_t>(index)].type != Type::Text)
    return std::nullopt;
  Stmt st = prepare(t->db.get(), "SELECT id FROM records WHERE " +
                                     column(static_cast<std::size_t>(index)) + ">=?1 ORDER BY id");
  if (!st) return std::nullopt;
  sqlite3_bind_text(st.get(), 1, lowest.data(), static_cast<int>(lowest.size()), SQLITE_STATIC);
  std::vector<long long> numbers;
  int rc;
  auto at = t->ids.begin();
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    const sqlite3_int64 id = sqlite3_column_int64(st.get(), 0);
    at = std::lower_bound(at, t->ids.end(), id);
    if (at == t->ids.end() || *at != id) continue;
    numbers.push_back(static_cast<long long>(at - t->ids.begin()) + 1);
  }
  if (rc != SQLITE_DONE) return std::nullopt;
  return numbers;
}

bool RecordFile::forEachRecord(const std::vector<int>& fieldNumbers,
                               const std::function<void(const std::vector<std::string>&)>& visit,
                               std::optional<AtLeast> atLeast, const std::vector<Match>& where) {
  Table* t = current_;
  if (!t) return false;
  const auto textColumn = [t](std::string_view name) -> std::optional<std::string> {
    const int index = t->fieldIndex(name);
    if (index < 0 || t->fields[static_cast<std::size_t>(index)].type != Type::Text)
      return std::nullopt;
    return column(static_cast<std::size_t>(index));
  };
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < fieldNumbers.size(); ++i) {
    const int f = fieldNumbers[i];
    if (f < 1 || static_cast<std::size_t>(f) > t->fields.size()) return false;
    sql += (i ? "," : "") + column(static_cast<std::size_t>(f - 1));
  }
  if (fieldNumbers.empty()) sql += "id";
  sql += " FROM records WHERE 1";
  // Values bound in the order of their parameters.
  std::vector<std::string_view> bound;
  if (atLeast) {
    const auto col = textColumn(atLeast->fieldName);
    if (!col) return false;
    bound.push_back(atLeast->lowest);
    sql += " AND " + *col + ">=?1";
  }
  for (const Match& m : where) {
    const auto col = textColumn(m.fieldName);
    if (!col) return false;
    // "+" keeps the planner from answering a condition through an index.
    // read() gives "" for a field that holds nothing (NULL), and the SQL
    // is written so that such a field compares as "".
    const std::string c = "+" + *col;
    const std::string param = "?" + std::to_string(bound.size() + 1);
    switch (m.op) {
      case Match::Op::Equals:
        if (m.value.empty()) {
          sql += " AND (" + c + " IS NULL OR " + c + "='')";
          continue;
        }
        sql += " AND " + c + "=" + param;
        break;
      case Match::Op::Differs:
        if (m.value.empty()) {
          sql += " AND " + c + "<>''";
          continue;
        }
        sql += " AND " + c + " IS NOT " + param;
        break;
      case Match::Op::AtLeast:
        if (m.value.empty()) continue;  // every text is at least ""
        sql += " AND " + c + ">=" + param;
        break;
    }
    bound.push_back(m.value);
  }
  sql += " ORDER BY id";
  Stmt st = prepare(t->db.get(), sql);
  if (!st) return false;
  for (std::size_t i = 0; i < bound.size(); ++i)
    sqlite3_bind_text(st.get(), static_cast<int>(i + 1), bound[i].data(),
                      static_cast<int>(bound[i].size()), SQLITE_STATIC);
  std::vector<std::string> values(fieldNumbers.size());
  int rc;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    for (std::size_t i = 0; i < fieldNumbers.size(); ++i)
      shownColumnInto(st.get(), static_cast<int>(i),
                      t->fields[static_cast<std::size_t>(fieldNumbers[i] - 1)].type, values[i]);
    visit(values);
  }
  return rc == SQLITE_DONE;
}

std::optional<std::vector<bool>> RecordFile::valuesPresent(std::string_view fieldName,
                                                           const std::vector<std::string>& values) {
  Table* t = current_;
  if (!t) return std::nullopt;
  const int index = t->fieldIndex(fieldName);
  if (index < 0 || t->fields[static_cast<std::size_t>(index)].type != Type::Text)
    return std::nullopt;
  // One statement of a fixed number of values, made once per field and
  // kept: a listing of a few thousand orders is asked in a few runs of it,
  // with no statement to compile each time. Places left over in the last
  // run hold NULL, which matches nothing.
  constexpr int kChunk = 500;
  Stmt& st = t->present[static_cast<std::size_t>(index)];
  if (!st) {
    const std::string col = column(static_cast<std::size_t>(index));
    std::string sql = "SELECT " + col + " FROM records WHERE " + col + " IN (";
    for (int i = 0; i < kChunk; ++i) sql += i ? ",?" : "?";
    sql += ")";
    st = prepare(t->db.get(), sql);
    if (!st) return std::nullopt;
  }
  // Whether each asked text was found, keyed by views into `values` (an
  // order number occurs in as many records as its order has lines).
  std::unordered_map<std::string_view, bool> found;
  found.reserve(values.size());
  for (const std::string& v : values) found.emplace(v, false);
  for (std::size_t from = 0; from < values.size(); from += kChunk) {
    const std::size_t n = std::min<std::size_t>(kChunk, values.size() - from);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& v = values[from + i];
      sqlite3_bind_text(st.get(), static_cast<int>(i + 1), v.data(), static_cast<int>(v.size()),
                        SQLITE_STATIC);
    }
    for (std::size_t i = n; i < kChunk; ++i) sqlite3_bind_null(st.get(), static_cast<int>(i + 1));
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
      if (!p) continue;
      const auto at = found.find(
          std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st.get(), 0))));
      if (at != found.end()) at->second = true;
    }
    sqlite3_reset(st.get());
    if (rc != SQLITE_DONE) {
      sqlite3_clear_bindings(st.get());
      return std::nullopt;
    }
  }
  sqlite3_clear_bindings(st.get());
  std::vector<bool> present(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) present[i] = found.find(values[i])->second;
  return present;
}

const std::vector<RecordField>& RecordFile::fields() const {
  return current_ ? current_->fields : kNoFields;
}
