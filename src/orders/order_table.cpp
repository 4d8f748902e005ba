#include "orders/order_table.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

#include "data/mysql_connection.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/app_context.h"

namespace {

// Account names are letters, digits and "_" (the account service makes
// them so); anything else never becomes part of a database or table name.
bool plainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// "`id`=N and `staff`='S' and `date`='D'": the row as it was read.
std::string rowCondition(const std::string& id, const std::string& staff, DayStamp day) {
  return "`id`=" + id + " and `staff`=" + sqlQuote(staff) + " and `date`=" + sqlQuote(day.text());
}

bool isAscii(std::string_view bytes) {
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The characters of a text (UTF-8), each once, in order of appearance.
std::vector<std::string> distinctCharacters(std::string_view utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = 1;
    while (i + n < utf8.size() && (static_cast<unsigned char>(utf8[i + n]) & 0xC0) == 0x80) ++n;
    std::string c(utf8.substr(i, n));
    if (std::find(out.begin(), out.end(), c) == out.end()) out.push_back(std::move(c));
    i += n;
  }
  return out;
}

// Whether the server's GBK holds each text: the GBK bytes the statement
// will carry, decoded by the server itself and read back as UTF-8, are the
// text again. The server's table is not the GBK of the local converter: it
// lacks what Windows code page 936 added (the euro sign at 0x80) and the
// user-defined areas, and a strict server refuses a whole statement for one
// such character (a lax one stores "?"). Nothing when the check itself
// fails; texts are pairs of UTF-8 and GBK bytes.
std::optional<std::vector<bool>> serverHoldsGbk(
    MysqlConnection& conn, const std::vector<std::pair<std::string, std::string>>& texts) {
  std::vector<bool> out;
  out.reserve(texts.size());
  constexpr std::size_t kPerStatement = 256;
  for (std::size_t first = 0; first < texts.size(); first += kPerStatement) {
    const std::size_t last = std::min(texts.size(), first + kPerStatement);
    // Hexadecimal both ways, so no character set of the connection touches
    // the bytes; bytes the server's GBK cannot decode become "?" rather than
    // an error.
    std::string sql = "SELECT ";
    for (std::size_t i = first; i < last; ++i) {
      if (i > first) sql += ',';
      sql +=
          "HEX(CONVERT(CONVERT(X'" + text::toHex(texts[i].second) + "' USING gbk) USING utf8mb4))";
    }
    std::vector<MysqlConnection::Row> rows;
    if (!conn.run(sql, &rows) || rows.size() != 1 || rows[0].size() != last - first)
      return std::nullopt;
    for (std::size_t i = first; i < last; ++i) {
      const std::optional<std::string>& back = rows[0][i - first];
      out.push_back(back && *back == text::toHex(texts[i].first));
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> exactGbk(std::string_view utf8) {
  bool ascii = true;
  for (char c : utf8) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return std::string(utf8);
  std::string gbk = text::toGbk(utf8);
  // toGbk writes a substitute for what GBK lacks; the way back shows it.
  if (text::fromGbk(gbk) != utf8) return std::nullopt;
  return gbk;
}

OrderTable::OrderTable(AppContext& app) : app_(app) {}

std::string OrderTable::database() const { return "lx_" + app_.session().user; }

std::string OrderTable::table() const { return app_.session().user + "_milk"; }

OrderTable::Reply OrderTable::query(const std::string& fields, const std::string& condition) {
  Reply r;
  if (!plainName(app_.session().user)) {
    r.error = "账号名不对";
    return r;
  }
  RelayRead read = app_.relay().query(database(), table(), fields, condition);
  r.ok = read.ok;
  r.text = std::move(read.text);
  r.error = std::move(read.error);
  return r;
}

namespace {

OrderRead readRows(OrderTable& table, const std::string& condition) {
  OrderRead out;
  OrderTable::Reply reply = table.query(kOrderFields, condition);
  if (!reply.ok) {
    out.error = reply.error.empty() ? "网络或服务器错误" : reply.error;
    return out;
  }
  out.rows = parseOrderRows(reply.text, &out.malformed);
  // A reply that does not read as order rows is no answer: a row left out
  // would be an order missing from the day, and a reply of nothing but such
  // rows would read as a day without orders (and offer a renewal).
  if (out.malformed > 0) {
    out.rows.clear();
    out.error = "服务器的回复中有" + std::to_string(out.malformed) + "行不是订单";
    return out;
  }
  out.ok = true;
  return out;
}

}  // namespace

OrderRead OrderTable::readDay(DayStamp day) {
  // The day as quoted text: the column is text, so the index on it serves
  // only a comparison with text (a number would be compared row by row).
  return readRows(*this, "`date`=" + sqlQuote(day.text()));
}

OrderRead OrderTable::readStaffDay(const std::string& staff, DayStamp day) {
  if (!isDigits(staff)) {
    OrderRead out;
    out.error = "配送员编号只能是数字";
    return out;
  }
  return readRows(*this, "`staff`=" + sqlQuote(staff) + " and `date`=" + sqlQuote(day.text()));
}

bool OrderTable::insert(const OrderRow& row) {
  if (!plainName(app_.session().user) || !orderRowProblem(row).empty()) return false;
  const std::string values = sqlQuote(row.date) + "," + sqlQuote(row.staff) + "," +
                             sqlQuote(row.product) + "," + sqlQuote(row.milkname) + "," +
                             sqlQuote(row.company) + "," + sqlQuote(std::to_string(row.number));
  return app_.relay().insert(database(), table(),
                             "`date`,`staff`,`product`,`milkname`,`company`,`number`", values);
}

bool OrderTable::updateNumber(const std::string& id, const std::string& staff, DayStamp day,
                              long long number) {
  if (!plainName(app_.session().user) || !isDigits(id) || !isDigits(staff) || number < 0 ||
      number > kMaxQuantity)
    return false;
  return app_.relay().update(database(), table(), "`number`=" + sqlQuote(std::to_string(number)),
                             rowCondition(id, staff, day));
}

bool OrderTable::remove(const std::string& id, const std::string& staff, DayStamp day) {
  if (!plainName(app_.session().user) || !isDigits(id) || !isDigits(staff)) return false;
  return app_.relay().remove(database(), table(), rowCondition(id, staff, day));
}

BulkInsert OrderTable::bulkInsert(const std::vector<OrderRow>& rows, bool countRows) {
  BulkInsert out;
  if (rows.empty()) {
    out.ok = true;
    return out;
  }
  const Session& session = app_.session();
  if (!plainName(session.user)) {
    out.error = "账号名不对";
    return out;
  }

  // Every row is checked and its texts put in GBK before anything is sent.
  // Names and units repeat on every day and staff member: convert each once.
  std::unordered_map<std::string, std::string> gbk;
  auto toGbk = [&](const std::string& utf8) -> const std::string* {
    auto it = gbk.find(utf8);
    if (it == gbk.end()) {
      std::optional<std::string> bytes = exactGbk(utf8);
      if (!bytes) return nullptr;
      it = gbk.emplace(utf8, std::move(*bytes)).first;
    }
    return &it->second;
  };
  // "第n行：“value”含有GBK无法表示的字符“c”" for the first row holding
  // `value`, with the characters of it that `holds` refuses.
  auto refusal = [&](const std::string& value,
                     const std::function<bool(const std::string&)>& holds) {
    std::size_t at = 0;
    while (at + 1 < rows.size() && rows[at].milkname != value && rows[at].company != value) ++at;
    std::string chars;
    for (const std::string& c : distinctCharacters(value))
      if (!holds(c)) chars += c;
    return "第" + std::to_string(at + 1) + "行：“" + value + "”含有GBK无法表示的字符" +
           (chars.empty() ? std::string() : "“" + chars + "”");
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OrderRow& row = rows[i];
    if (std::string problem = orderRowProblem(row); !problem.empty()) {
      out.error = "第" + std::to_string(i + 1) + "行：" + problem;
      return out;
    }
    for (const std::string* value : {&row.milkname, &row.company}) {
      if (!toGbk(*value)) {
        out.error = refusal(*value, [](const std::string& c) { return exactGbk(c).has_value(); });
        return out;
      }
    }
  }

  // The step starts with the connection, which can take long when the server does not answer.
  ProgressCounter& progress = app_.progress();
  std::optional<ProgressCounter::Run> step;
  if (countRows) step.emplace(progress, static_cast<long>(rows.size()), "正在连接订单数据库");

  const Deployment& d = app_.deployment();
  MysqlParams params;
  params.host = d.dbHost;
  params.port = d.dbPort;
  params.user = "lx_" + session.user;
  params.password = session.password;
  params.database = "lx_" + session.user;
  params.charset = "gbk";
  params.readTimeoutSeconds = d.dbTimeoutSeconds;
  params.writeTimeoutSeconds = d.dbTimeoutSeconds;
  params.sslCa = d.dbSslCa;
  MysqlConnection conn;
  conn.setWaitHook(app_.databaseWaitHook());
  if (!conn.connect(params)) {
    out.error = "无法连接订单数据库：" + text::fromGbk(conn.error());
    return out;
  }
  // The server has the last word on GBK: what it cannot hold is refused
  // here, named, before any row is written.
  std::vector<std::pair<std::string, std::string>> wide;
  for (const auto& [utf8, bytes] : gbk)
    if (!isAscii(bytes)) wide.emplace_back(utf8, bytes);
  const std::optional<std::vector<bool>> held = serverHoldsGbk(conn, wide);
  if (!held) {
    out.error = "核对订单数据库的字符集失败：" + text::fromGbk(conn.error());
    return out;
  }
  std::unordered_map<std::string, bool> refused;
  for (std::size_t i = 0; i < wide.size(); ++i)
    if (!(*held)[i]) refused[wide[i].first] = true;
  for (std::size_t i = 0; !refused.empty() && i < rows.size(); ++i) {
    for (const std::string* value : {&rows[i].milkname, &rows[i].company}) {
      if (!refused.count(*value)) continue;
      out.error = refusal(*value, [&](const std::string& c) {
        const std::optional<std::string> bytes = exactGbk(c);
        if (!bytes || isAscii(*bytes)) return bytes.has_value();
        const std::optional<std::vector<bool>> one = serverHoldsGbk(conn, {{c, *bytes}});
        return one && (*one)[0];
      });
      return out;
    }
  }

  const std::string head =
      "INSERT INTO `" + table() +
      "` (`date`, `staff`, `product`, `milkname`, `company`, `number`) VALUES ";
  struct Statement {
    std::string sql;
    long rowsUpTo;  // the rows written once it has run
  };
  std::vector<Statement> statements;
  std::string sql = head;
  bool first = true;
  std::string group;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OrderRow& row = rows[i];
    group.clear();
    group += "('";
    group += row.date;
    group += "', '";
    group += row.staff;
    group += "', '";
    group += row.product;
    group += "', '";
    group += conn.escape(*toGbk(row.milkname));
    group += "', '";
    group += conn.escape(*toGbk(row.company));
    group += "', '";
    group += std::to_string(row.number);
    group += "')";
    if (!first && sql.size() + 1 + group.size() > kStatementBytes) {
      statements.push_back({std::move(sql), static_cast<long>(i)});
      sql = head;
      first = true;
    }
    if (!first) sql += ',';
    sql += group;
    first = false;
  }
  statements.push_back({std::move(sql), static_cast<long>(rows.size())});

  // One statement is all or nothing by itself; several share a transaction.
  const bool several = statements.size() > 1;
  if (countRows) progress.set(0, "正在写入订单");
  bool ok = !several || conn.run("START TRANSACTION");
  for (std::size_t i = 0; ok && i < statements.size(); ++i) {
    ok = conn.run(statements[i].sql);
    if (ok && countRows) progress.set(statements[i].rowsUpTo);
  }
  if (ok && several) ok = conn.run("COMMIT");
  if (!ok) {
    out.error = "写入订单失败：" + text::fromGbk(conn.error());
    if (several) conn.run("ROLLBACK");
    return out;
  }
  out.ok = true;
  out.rows = static_cast<long long>(rows.size());
  return out;
}
