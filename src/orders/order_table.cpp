#include "orders/order_table.h"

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
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const OrderRow& row = rows[i];
    const std::string where = "第" + std::to_string(i + 1) + "行：";
    if (std::string problem = orderRowProblem(row); !problem.empty()) {
      out.error = where + problem;
      return out;
    }
    for (const std::string* value : {&row.milkname, &row.company}) {
      if (!toGbk(*value)) {
        out.error = where + "“" + *value + "”含有GBK无法表示的字符";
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
  MysqlConnection conn;
  conn.setWaitHook(app_.databaseWaitHook());
  if (!conn.connect(params)) {
    out.error = "无法连接订单数据库：" + text::fromGbk(conn.error());
    return out;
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
