#include "data/sales_summary.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

namespace salessummary {

std::string cents(std::string_view value) {
  return "coalesce(CAST(round(" + std::string(value) + "*100) AS INTEGER),0)";
}

namespace {

// Whole-text tests with built-in functions only (GLOB is case-sensitive and
// matches the whole text).
std::string glob(const std::string& text, std::string_view pattern) {
  return text + " GLOB '" + std::string(pattern) + "'";
}
std::string count(const std::string& text, char c) {
  const std::string quoted = std::string("'") + c + "'";
  return "(length(" + text + ")-length(replace(" + text + "," + quoted + ",'')))";
}

// `date` is three fields of 1-4 digits between two equal separators, "-"
// or "/": the reader of times then reads it as a date alone exactly as it
// reads the date part of the whole time.
std::string plainDate(const std::string& date) {
  auto with = [&](char sep) {
    const std::string s(1, sep);
    return "(" + glob(date, "[0-9]*" + s + "[0-9]*" + s + "[0-9]*") + " AND NOT " +
           glob(date, "*[^0-9" + s + "]*") + " AND " + count(date, sep) + "=2)";
  };
  return "((" + with('-') + " OR " + with('/') + ") AND NOT " +
         glob(date, "*[0-9][0-9][0-9][0-9][0-9]*") + ")";
}

// `time` is H:M:S, fields of 1-4 digits, a time that exists (hour below 24,
// minute and second below 60).
std::string plainTime(const std::string& time) {
  const std::string afterHour = "substr(" + time + ",instr(" + time + ",':')+1)";
  const std::string afterMinute = "substr(" + afterHour + ",instr(" + afterHour + ",':')+1)";
  return "(NOT " + glob(time, "*[^0-9:]*") + " AND " + count(time, ':') + "=2 AND " +
         glob(time, "[0-9]*:[0-9]*:[0-9]*") + " AND NOT " +
         glob(time, "*[0-9][0-9][0-9][0-9][0-9]*") + " AND CAST(" + time +
         " AS INTEGER) < 24 AND CAST(" + afterHour + " AS INTEGER) < 60 AND CAST(" + afterMinute +
         " AS INTEGER) < 60)";
}

}  // namespace

std::string dayOf(std::string_view time) {
  const std::string t(time);
  const std::string blank = "instr(" + t + ",' ')";
  const std::string date = "substr(" + t + ",1," + blank + "-1)";
  const std::string clock = "substr(" + t + "," + blank + "+1)";
  return "(CASE WHEN " + blank + " > 1 AND " + plainDate(date) + " AND " + plainTime(clock) +
         " THEN " + date + " ELSE " + t + " END)";
}

std::string lineAmount(std::string_view q, std::string_view p) {
  std::string product = "(";
  product.append(q).append(")*(").append(p).append(")");
  std::string out = "((";
  out.append(product).append(" + (CASE WHEN ").append(product);
  return out.append(" < 0 THEN -50 ELSE 50 END)) / 100)");
}

namespace {

std::string year(std::string_view time) { return "substr(" + std::string(time) + ",1,4)"; }

// Some receipt row of `number` is marked "Y" (the columns compare without
// regard to case, as everywhere in this database).
std::string validReceipt(std::string_view number) {
  return "EXISTS (SELECT 1 FROM 单据表 v WHERE v.单据编号 = " + std::string(number) +
         " AND v.YXX = 'Y')";
}

// A summary of the lines per period key and goods name: the yearly one and
// the daily one differ only in their table and key.
struct Grain {
  const char* table;
  const char* key;  // the key column
  std::string (*of)(std::string_view time);
};
const Grain kYears{kLineTable, "年", &year};
const Grain kDays{kDayGoodsTable, "日", &dayOf};

std::string into(const Grain& g) {
  return "INSERT INTO " + std::string(g.table) + "(" + g.key + ",商品名称,数量,金额) ";
}
std::string addToLines(const Grain& g) {
  return " ON CONFLICT(" + std::string(g.key) +
         ",商品名称) DO UPDATE SET 数量 = 数量 + excluded.数量, 金额 = 金额 + excluded.金额;";
}

// The line `row` (NEW or OLD) added with `sign` when it counts.
std::string line(const Grain& g, std::string_view row, std::string_view sign) {
  const std::string r(row);
  return into(g) + "SELECT y, n, " + std::string(sign) + "*q, " + std::string(sign) + "*" +
         lineAmount("q", "p") + " FROM (SELECT " + g.of(r + ".XSSJ") + " AS y, coalesce(" + r +
         ".商品名称,'') AS n, " + cents(r + ".数量") + " AS q, " + cents(r + ".单价") +
         " AS p) WHERE " + r + ".XSSJ IS NOT NULL AND " + validReceipt(r + ".单据编号") +
         addToLines(g);
}

// Every line of the receipt number of `row`, added with `sign` when that
// number has a valid receipt; `only` narrows when it applies.
std::string linesOf(const Grain& g, std::string_view row, std::string_view sign,
                    std::string_view only = {}) {
  const std::string number = std::string(row) + ".单据编号";
  return into(g) + "SELECT y, n, " + std::string(sign) + "*sum(q), " + std::string(sign) + "*sum(" +
         lineAmount("q", "p") + ") FROM (SELECT " + g.of("XSSJ") +
         " AS y, coalesce(商品名称,'') AS n, " + cents("数量") + " AS q, " + cents("单价") +
         " AS p FROM 销售表 WHERE 单据编号 = " + number + " AND XSSJ IS NOT NULL) WHERE " +
         std::string(only) + validReceipt(number) + " GROUP BY y, n COLLATE NOCASE" + addToLines(g);
}

// The share of the receipt number of `row` in the year of `row`: one receipt
// with the figures of its first valid row, or nothing.
std::string receipt(std::string_view row, std::string_view sign, std::string_view only = {}) {
  const std::string r(row);
  const std::string s(sign);
  return "INSERT INTO 单据年汇总(年,张数,总金额,优惠) SELECT y, " + s + ", " + s + "*t, " + s +
         "*d FROM (SELECT " + year("GZSJ") + " AS y, " + cents("总金额") + " AS t, " +
         cents("优惠") + " AS d FROM 单据表 WHERE 单据编号 IS " + r +
         ".单据编号 AND YXX = 'Y' AND " + year("GZSJ") + " = " + year(r + ".GZSJ") +
         " ORDER BY rowid LIMIT 1) WHERE " + std::string(only) +
         "1 ON CONFLICT(年) DO UPDATE SET 张数 = 张数 + excluded.张数, "
         "总金额 = 总金额 + excluded.总金额, 优惠 = 优惠 + excluded.优惠;";
}

constexpr const char* kAddToDays = " ON CONFLICT(日) DO UPDATE SET 金额 = 金额 + excluded.金额;";

// The line `row` added to its day's takings with `sign` when it counts.
std::string lineDay(std::string_view row, std::string_view sign) {
  const std::string r(row);
  return "INSERT INTO 销售日汇总(日,金额) SELECT d, " + std::string(sign) + "*" +
         lineAmount("q", "p") + " FROM (SELECT " + dayOf(r + ".XSSJ") + " AS d, " +
         cents(r + ".数量") + " AS q, " + cents(r + ".单价") + " AS p) WHERE " + r +
         ".XSSJ IS NOT NULL AND " + validReceipt(r + ".单据编号") + kAddToDays;
}

// Every line of the receipt number of `row` in its day's takings, as linesOf.
std::string linesOfDays(std::string_view row, std::string_view sign, std::string_view only = {}) {
  const std::string number = std::string(row) + ".单据编号";
  return "INSERT INTO 销售日汇总(日,金额) SELECT d, " + std::string(sign) + "*sum(" +
         lineAmount("q", "p") + ") FROM (SELECT " + dayOf("XSSJ") + " AS d, " + cents("数量") +
         " AS q, " + cents("单价") + " AS p FROM 销售表 WHERE 单据编号 = " + number +
         " AND XSSJ IS NOT NULL) WHERE " + std::string(only) + validReceipt(number) +
         " GROUP BY d" + kAddToDays;
}

// On an update the new receipt number (or year) is a second group only when
// it differs from the old one.
constexpr const char* kOtherNumber = "NOT (NEW.单据编号 IS OLD.单据编号 COLLATE NOCASE) AND ";
constexpr const char* kOtherGroup =
    "NOT (NEW.单据编号 IS OLD.单据编号 COLLATE NOCASE AND substr(NEW.GZSJ,1,4) IS "
    "substr(OLD.GZSJ,1,4)) AND ";

struct Object {
  std::string type, name, sql;
};

std::string trigger(const std::string& name, const std::string& when, const std::string& body) {
  return "CREATE TRIGGER " + name + " " + when + " FOR EACH ROW BEGIN " + body + " END";
}

const std::vector<Object>& objects() {
  static const std::vector<Object> all = [] {
    std::vector<Object> o;
    o.push_back({"table", kLineTable,
                 "CREATE TABLE 销售年汇总 (年 TEXT NOT NULL, 商品名称 TEXT COLLATE NOCASE NOT "
                 "NULL, 数量 INTEGER NOT NULL, 金额 INTEGER NOT NULL, UNIQUE (年, 商品名称))"});
    o.push_back({"table", kReceiptTable,
                 "CREATE TABLE 单据年汇总 (年 TEXT NOT NULL PRIMARY KEY, 张数 INTEGER NOT NULL, "
                 "总金额 INTEGER NOT NULL, 优惠 INTEGER NOT NULL)"});
    o.push_back({"table", kDayTable,
                 "CREATE TABLE 销售日汇总 (日 TEXT NOT NULL PRIMARY KEY, 金额 INTEGER NOT NULL)"});
    // Without rowid: a day's rows lie together in the key's own order.
    o.push_back({"table", kDayGoodsTable,
                 "CREATE TABLE 销售日商品汇总 (日 TEXT NOT NULL, 商品名称 TEXT COLLATE NOCASE NOT "
                 "NULL, 数量 INTEGER NOT NULL, 金额 INTEGER NOT NULL, PRIMARY KEY (日, 商品名称)) "
                 "WITHOUT ROWID"});
    o.push_back({"index", kReceiptDayIndex,
                 "CREATE INDEX " + std::string(kReceiptDayIndex) + " ON 单据表(" + dayOf("GZSJ") +
                     ", YXX, 单据编号, 总金额, 优惠)"});
    auto add = [&](const std::string& name, const std::string& when, const std::string& body) {
      o.push_back({"trigger", name, trigger(name, when, body)});
    };
    auto both = [](std::string_view row, std::string_view sign) {
      return line(kYears, row, sign) + " " + line(kDays, row, sign) + " " + lineDay(row, sign);
    };
    add("销售表_汇总_新增", "AFTER INSERT ON 销售表", both("NEW", "1"));
    add("销售表_汇总_删除", "AFTER DELETE ON 销售表", both("OLD", "-1"));
    add("销售表_汇总_修改", "AFTER UPDATE ON 销售表", both("OLD", "-1") + " " + both("NEW", "1"));
    for (const auto& [sign, when] : {std::pair{"-1", "BEFORE"}, std::pair{"1", "AFTER"}}) {
      const std::string w(when);
      const std::string suffix = w == "BEFORE" ? "前" : "后";
      auto lines = [](std::string_view row, std::string_view sign, std::string_view only = {}) {
        return linesOf(kYears, row, sign, only) + " " + linesOf(kDays, row, sign, only) + " " +
               linesOfDays(row, sign, only);
      };
      add("单据表_汇总_新增" + suffix, w + " INSERT ON 单据表",
          lines("NEW", sign) + " " + receipt("NEW", sign));
      add("单据表_汇总_删除" + suffix, w + " DELETE ON 单据表",
          lines("OLD", sign) + " " + receipt("OLD", sign));
      add("单据表_汇总_修改" + suffix, w + " UPDATE ON 单据表",
          lines("OLD", sign) + " " + lines("NEW", sign, kOtherNumber) + " " + receipt("OLD", sign) +
              " " + receipt("NEW", sign, kOtherGroup));
    }
    return o;
  }();
  return all;
}

// The lines' share, a range of their rowids at a time (added to what the
// ranges before put there), so that a long rebuild can say how far it is.
std::string fillLines(const Grain& g, long long from, long long to) {
  return into(g) + "SELECT y, n, sum(q), sum(" + lineAmount("q", "p") + ") FROM (SELECT " +
         g.of("s.XSSJ") + " AS y, coalesce(s.商品名称,'') AS n, " + cents("s.数量") + " AS q, " +
         cents("s.单价") + " AS p FROM 销售表 s WHERE s.rowid > " + std::to_string(from) +
         " AND s.rowid <= " + std::to_string(to) + " AND s.XSSJ IS NOT NULL AND " +
         validReceipt("s.单据编号") + ") GROUP BY y, n COLLATE NOCASE" + addToLines(g);
}

// The yearly summary and the days' takings from the summary per day and
// goods name, once it is filled: a day key keeps its times' first four
// characters (the year), so these are the sums of the same counted lines,
// and the lines are read (and their day keys worked out) only once.
std::string fillFromDays() {
  return "INSERT INTO 销售年汇总(年,商品名称,数量,金额) SELECT substr(日,1,4), 商品名称, "
         "sum(数量), sum(金额) FROM 销售日商品汇总 GROUP BY substr(日,1,4), 商品名称;"
         "INSERT INTO 销售日汇总(日,金额) SELECT 日, sum(金额) FROM 销售日商品汇总 GROUP BY 日;";
}

long long largestLineRowid(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  long long n = 0;
  if (sqlite3_prepare_v2(db, "SELECT coalesce(max(rowid),0) FROM 销售表", -1, &stmt, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW)
    n = sqlite3_column_int64(stmt, 0);
  sqlite3_finalize(stmt);
  return n;
}

// The receipts of the whole file, summed once.
std::string fillReceipts() {
  // min(rowid) makes t and d the figures of each number's first valid row.
  return "INSERT INTO 单据年汇总(年,张数,总金额,优惠) SELECT y, count(*), sum(t), sum(d) FROM "
         "(SELECT " +
         year("GZSJ") + " AS y, min(rowid), " + cents("总金额") + " AS t, " + cents("优惠") +
         " AS d FROM 单据表 WHERE YXX = 'Y' AND GZSJ IS NOT NULL GROUP BY y, 单据编号) GROUP BY y";
}

bool exec(sqlite3* db, const std::string& sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
  if (error) *error = message ? message : sqlite3_errmsg(db);
  sqlite3_free(message);
  return false;
}

// The summary's objects are all there, each exactly as defined above.
bool current(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master", -1, &stmt, nullptr) !=
      SQLITE_OK)
    return false;
  std::map<std::string, std::pair<std::string, std::string>> found;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto text = [&](int i) {
      const unsigned char* p = sqlite3_column_text(stmt, i);
      return std::string(p ? reinterpret_cast<const char*>(p) : "");
    };
    found[text(1)] = {text(0), text(2)};
  }
  sqlite3_finalize(stmt);
  if (!found.count("销售表_单据编号")) return false;
  for (const Object& o : objects()) {
    auto it = found.find(o.name);
    if (it == found.end() || it->second.first != o.type || it->second.second != o.sql) return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string>& objectNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Object& o : objects()) n.push_back(o.name);
    return n;
  }();
  return names;
}

bool ensure(sqlite3* db, std::string* error, const StepProgress* progress) {
  if (current(db)) return true;
  // Under the write lock, checked again: another connection may have built
  // it while this one waited.
  if (!exec(db, "BEGIN IMMEDIATE", error)) return false;
  if (current(db)) return exec(db, "COMMIT", error);
  bool ok = true;
  // Triggers first: each names a summary table.
  for (auto it = objects().rbegin(); ok && it != objects().rend(); ++it)
    ok = exec(db, "DROP " + it->type + " IF EXISTS " + it->name, error);
  // The triggers find a receipt's lines by its number.
  ok = ok && exec(db, "CREATE INDEX IF NOT EXISTS 销售表_单据编号 ON 销售表(单据编号)", error);
  for (const Object& o : objects()) ok = ok && exec(db, o.sql, error);
  if (ok) {
    // One transaction, so it is not stopped half way: the file never keeps
    // half a summary.
    const long long last = largestLineRowid(db);
    const long ranges = static_cast<long>((last + kLinesPerPart - 1) / kLinesPerPart);
    StepReport report(progress, ranges + 1, kBuilding, false);
    for (long r = 0; ok && r < ranges; ++r) {
      const long long from = r * kLinesPerPart;
      const long long to = std::min(last, from + kLinesPerPart);
      ok = exec(db, fillLines(kDays, from, to), error);
      report.part(r + 1);
    }
    ok = ok && exec(db, fillFromDays(), error) && exec(db, fillReceipts(), error);
    report.part(ranges + 1);
  }
  ok = ok && exec(db, "COMMIT", error);
  if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return ok;
}

}  // namespace salessummary
