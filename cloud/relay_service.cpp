// The data relay. A command arrives as RC4-enciphered, hex-written text:
// nonce, verb and the verb's fields, each followed by "| |".
//
// Replies. A read answers its rows joined by "<br>", the fields of a row
// joined by "*&*" (NULL as empty text); a read that finds nothing answers an
// empty body. A write answers "1". Every command the relay can't run (a
// malformed or refused command, a database error, no database connection)
// answers a text that starts with "错误：", which the program takes as a
// failure; it never reads as the number 1, and no successful read starts
// with it (see the escaping below).
//
// Escaping. The program splits a read at the separators and decodes each
// field, so a value is changed only where it would otherwise form a
// separator or be read as an escape, and ordinary text ("A&B", "a*b",
// "&lt;") arrives as stored:
//  - "<br>" inside a value is sent as "&lt;br&gt;". "<br>" has no beginning
//    that is also its end and shares no character with "*&*", so only a
//    value that contains it whole can form one.
//  - An "&" of a value that would stand between two "*" once the row is
//    joined is sent as "&amp;". Around a value stand the "*" of the field
//    separators where it has a neighbouring field, and nothing that is a "*"
//    at the start or end of a row. So "*&*" inside a value, a value ending
//    in "*&" or starting with "&*" (when a field follows or precedes), and a
//    value that is exactly "&" between two fields are all changed, and every
//    "*&*" of the reply is a separator: its "&" is either a separator's own
//    or a value's "&" flanked by "*", and those were all replaced.
//  - When the first value of the reply starts with "错误" (as the failure
//    texts do), its "错" is sent as "&#38169;", so data never reads as one.
//  - An "&" of a value that begins one of these three escapes ("&amp;",
//    "&lt;br&gt;", "&#38169;" stored as text) is sent as "&amp;" too, so
//    every escape of a reply is one the relay made: the program undoes them
//    all after splitting and gets each value back exactly.
// None of these replacements puts a "*" after an "&" or makes "<br>".
//
// Verbs. "QUE" reads: SELECT field list FROM table condition; a field list
// of exactly "`*`" (how the program sends "*") reads every column. "UPD"
// updates, inserts or deletes. "SQL" runs one statement of its own, which
// must be a single SELECT, INSERT, UPDATE or DELETE without comments (a
// closing ";" is allowed); anything else (SET, USE, CREATE, GRANT, a second
// statement ...) is refused, so no command can change the session, the
// schema, accounts or privileges. The writes of both verbs get the same
// checks, and an UPDATE or DELETE without a WHERE of its own (one inside a
// sub-query doesn't count) is refused: it would change every row.
//
// Whose command it is. A request brings the station token of a signed-in
// station (header "X-Station-Token"), and its command runs as that station's
// own database user ("rl_" + account): its own order database, its own rows
// of the shared tables (the views of "hrdb" and "wz" show and accept no
// other station's), nothing else. Without a valid token the relay refuses,
// unless the deployment keeps the legacy relay (relay_legacy=1) for programs
// that cannot send one: then a request without a token runs as the shared
// relay user, which reaches every station's rows.
//
// Connections are pooled per station and database. A connection is reset before it is
// used again (by the pool, once the command is done, so no command waits for
// it), so nothing one command leaves in the session (a transaction,
// autocommit off, variables, locks, another default database or character
// set) reaches the next; a connection the server has closed (idle limit,
// restart) is seen before it is lent and replaced by a new one.
//
// Neither kind of relay user may touch the schema or the accounts'
// credentials; of the shop applications ("hrdb"."shop") they may add one and
// read all but its password; of the account table ("wz"."eruyi_user") a
// station's user reads its own row's id, name and "workhours" and may change
// "workhours".
#include <httplib.h>

#include <string_view>
#include <vector>

#include "accounts.h"
#include "cloud_context.h"
#include "data/rc4.h"
#include "data/text.h"
#include "services.h"
#include "station_tokens.h"

namespace {

const std::string kSep = "| |";

const std::string kFailure = "错误：";

std::string fail(const std::string& why) { return kFailure + why; }

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// What the relay checks of a statement before it runs it.
struct StatementCheck {
  std::string refusal;     // empty when the statement may run
  std::string verb;        // its first word, lower case
  bool condition = false;  // a WHERE of the statement itself (not of a sub-query)
};

// One SELECT, INSERT, UPDATE or DELETE. Quoted text ('...', "..." with
// backslash escapes, `...`) is skipped; outside it a ";" may only close the
// statement, and comments are refused, since an executable comment
// ("/*!...*/") runs as part of the statement and an ordinary one could hide
// the rest of it. An UPDATE or DELETE must have a condition of its own: one
// without changes every row of the table.
StatementCheck checkStatement(std::string_view sql) {
  StatementCheck out;
  std::size_t i = 0;
  while (i < sql.size() && isBlank(sql[i])) ++i;
  std::size_t wordEnd = i;
  while (wordEnd < sql.size() && isWordChar(sql[wordEnd])) ++wordEnd;
  out.verb = text::toLowerAscii(sql.substr(i, wordEnd - i));
  if (out.verb != "select" && out.verb != "insert" && out.verb != "update" &&
      out.verb != "delete") {
    out.refusal = "只能执行SELECT、INSERT、UPDATE或DELETE语句";
    return out;
  }
  int depth = 0;  // parentheses: a WHERE inside them belongs to a sub-query
  for (i = wordEnd; i < sql.size(); ++i) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      std::size_t j = i + 1;
      while (j < sql.size() && sql[j] != c) j += (c != '`' && sql[j] == '\\') ? 2 : 1;
      if (j >= sql.size()) {
        out.refusal = "引号不成对";
        return out;
      }
      i = j;
    } else if (c == '#' || (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') ||
               (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-' &&
                (i + 2 >= sql.size() || static_cast<unsigned char>(sql[i + 2]) <= ' '))) {
      out.refusal = "语句中不能有注释";
      return out;
    } else if (c == ';') {
      for (std::size_t j = i + 1; j < sql.size(); ++j) {
        if (!isBlank(sql[j])) {
          out.refusal = "只能执行一条语句";
          return out;
        }
      }
      break;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (isWordChar(c) && !isWordChar(sql[i - 1])) {
      std::size_t end = i;
      while (end < sql.size() && isWordChar(sql[end])) ++end;
      if (depth == 0 && text::toLowerAscii(sql.substr(i, end - i)) == "where") {
        out.condition = true;
      }
      i = end - 1;
    }
  }
  if ((out.verb == "update" || out.verb == "delete") && !out.condition) {
    out.refusal = "修改和删除必须带条件";
  }
  return out;
}

// Splits at every "| |". The command ends with a separator, so the last
// piece is empty and dropped; empty fields in the middle are kept.
bool splitCommand(const std::string& cmd, std::vector<std::string>& fields) {
  if (cmd.size() < kSep.size() || cmd.compare(cmd.size() - kSep.size(), kSep.size(), kSep) != 0) {
    return false;
  }
  std::size_t pos = 0;
  while (pos < cmd.size()) {
    std::size_t hit = cmd.find(kSep, pos);
    if (hit == std::string::npos) return false;
    fields.push_back(cmd.substr(pos, hit - pos));
    pos = hit + kSep.size();
  }
  return true;
}

// A free-text field may itself contain "| |" (a blank piece of a "|"-joined
// value). The verb knows how many fields it has, so surplus pieces are joined
// back into the one field that holds free text.
bool fitFields(std::vector<std::string>& f, std::size_t want, std::size_t freeIndex) {
  if (f.size() < want) return false;
  while (f.size() > want) {
    f[freeIndex] += kSep + f[freeIndex + 1];
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(freeIndex) + 1);
  }
  return true;
}

}  // namespace

std::string escapeRelayValue(const std::string& value, bool fieldBefore, bool fieldAfter,
                             bool replyStart) {
  // "错" is checked with the "误" after it rather than the whole failure
  // prefix, so that even a reader that looks at those two characters only is
  // not misled.
  static const std::string kCuo = "错";
  static const std::string kCuoWu = kCuo + "误";
  static constexpr std::string_view kEscapeTails[] = {"amp;", "lt;br&gt;", "#38169;"};
  std::string out;
  out.reserve(value.size() + 8);
  const std::string_view v = value;
  for (std::size_t i = 0; i < v.size();) {
    if (v.compare(i, 4, "<br>") == 0) {
      out += "&lt;br&gt;";
      i += 4;
    } else if (i == 0 && replyStart && v.starts_with(kCuoWu)) {
      out += "&#38169;";
      i += kCuo.size();
    } else if (v[i] == '&') {
      const bool starBefore = i == 0 ? fieldBefore : v[i - 1] == '*';
      const bool starAfter = i + 1 == v.size() ? fieldAfter : v[i + 1] == '*';
      bool looksEscaped = false;
      for (std::string_view tail : kEscapeTails) looksEscaped |= v.substr(i + 1).starts_with(tail);
      out += (starBefore && starAfter) || looksEscaped ? "&amp;" : "&";
      ++i;
    } else {
      out.push_back(v[i++]);
    }
  }
  return out;
}

std::string relayRowsReply(const std::vector<MysqlConnection::Row>& rows) {
  std::size_t size = 0;
  for (const auto& row : rows)
    for (const auto& v : row) size += (v ? v->size() : 0) + 3;
  std::string out;
  out.reserve(size + rows.size() * 4);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) out += "<br>";
    const std::size_t n = rows[r].size();
    for (std::size_t c = 0; c < n; ++c) {
      if (c) out += "*&*";
      if (!rows[r][c]) continue;
      const std::string& v = *rows[r][c];
      // Most values hold nothing that could form a separator: they go in as
      // they are (a month of a station's orders is 300,000 values).
      const bool plain = v.find_first_of("<&") == std::string::npos &&
                         !(r == 0 && c == 0 && v.rfind("错", 0) == 0);
      if (plain)
        out += v;
      else
        out += escapeRelayValue(v, c > 0, c + 1 < n, r == 0 && c == 0);
    }
  }
  return out;
}

// A connection as the station's own user. A station made before there were
// such users (or whose user was dropped) gets it made here, once.
CloudContext::Lease stationConnection(CloudContext& ctx, const std::string& account,
                                      const std::string& db) {
  auto conn = ctx.stationConnection(account, db);
  constexpr unsigned kAccessDenied = 1045;
  if (conn || conn->errorNumber() != kAccessDenied) return conn;
  auto admin = ctx.adminConnection();
  if (!admin->isOpen() || !ensureStationDbUser(*admin, ctx.config(), account)) return conn;
  return ctx.stationConnection(account, db);
}

std::string runRelayRequest(CloudContext& ctx, const std::string& hexData,
                            const StationIdentity* station) {
  bool ok = false;
  std::string cipher = text::fromHex(hexData, &ok);
  if (!ok || cipher.empty()) return fail("数据格式不对");
  std::string cmd = rc4(ctx.config().deployment.relayKey, cipher);
  if (text::utf8ToLocal(cmd) != cmd) return fail("数据无法解密");

  std::vector<std::string> f;
  if (!splitCommand(cmd, f) || f.size() < 4) return fail("命令格式不对");
  const std::string& nonce = f[0];
  if (nonce.empty() || nonce.size() > 4 ||
      nonce.find_first_not_of("0123456789") != std::string::npos) {
    return fail("命令格式不对");
  }
  const std::string verb = f[1];
  const std::string db = f[2];
  if (!isStationDatabaseName(db)) return fail("数据库名不对");

  std::string sql;
  bool isRead = false;
  if (verb == "QUE") {
    if (!fitFields(f, 6, 5)) return fail("字段数不对");
    // The program wraps a field list without backticks in one pair, so "*"
    // arrives as "`*`", which MariaDB would take for a column name.
    const std::string fields = f[4] == "`*`" ? "*" : f[4];
    sql = "SELECT " + fields + " FROM " + f[3] + f[5];
    isRead = true;
  } else if (verb == "UPD") {
    const std::string kind = f[3];
    if (kind == "u") {
      if (!fitFields(f, 7, 5)) return fail("字段数不对");
      sql = "UPDATE " + f[4] + " SET " + f[5] + f[6];
    } else if (kind == "i") {
      if (!fitFields(f, 7, 6)) return fail("字段数不对");
      sql = "INSERT INTO " + f[4] + " (" + f[5] + ") VALUES (" + f[6] + ")";
    } else if (kind == "d") {
      if (!fitFields(f, 6, 5)) return fail("字段数不对");
      sql = "DELETE FROM " + f[4] + f[5];
    } else {
      return fail("未知的写入方式");
    }
  } else if (verb == "SQL") {
    if (!fitFields(f, 4, 3)) return fail("字段数不对");
    sql = f[3];
  } else {
    return fail("未知的命令");
  }
  // The statement of every verb but a read gets the same checks: an
  // "UPD" whose condition field is empty is refused like an "SQL" UPDATE
  // without WHERE.
  if (!isRead) {
    if (const StatementCheck check = checkStatement(sql); !check.refusal.empty()) {
      return fail(check.refusal);
    }
  }

  // A station's own user is refused every other station's database; saying
  // so here reads better than the server's "access denied".
  if (station && db.compare(0, 3, "lx_") == 0 &&
      text::toLowerAscii(db) != text::toLowerAscii("lx_" + station->account)) {
    return fail("只能访问本站的数据库");
  }
  auto conn = station ? stationConnection(ctx, station->account, db) : ctx.relayConnection(db);
  if (!conn) return fail("数据库连接失败");
  std::vector<MysqlConnection::Row> rows;
  // A read is tried again whatever broke; a write only when the server said
  // it was not applied (see dbFailure): one whose answer was lost is said to
  // be of unknown outcome, and the program reads the row again to see.
  if (!conn.runRetrying(sql, &rows, nullptr, isRead)) {
    if (conn.outcomeUnknown()) return fail("数据库没有回答，这次写入是否完成未知，请查看后再试");
    return fail(conn ? conn->error() : "数据库连接失败");
  }
  if (isRead || !rows.empty()) return relayRowsReply(rows);
  return "1";
}

void registerRelayService(httplib::Server& server, CloudContext& ctx) {
  server.Get("/rc4.php", [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string body;
    const std::string token = req.get_header_value(kStationTokenHeader);
    std::optional<StationIdentity> station;
    bool databaseFailed = false;
    if (req.get_param_value("act") != "decode" || req.get_param_value("b64") != "no") {
      body = fail("参数不对");
    } else if (!token.empty() && !(station = checkStationToken(ctx, token, &databaseFailed))) {
      body = fail(databaseFailed ? "数据库连接失败" : "登录已失效，请重新登录");
    } else if (!station && !ctx.config().relayLegacy) {
      body = fail("没有登录，请先登录");
    } else {
      body = runRelayRequest(ctx, req.get_param_value("data"), station ? &*station : nullptr);
    }
    res.set_content(body, "text/html; charset=utf-8");
  });
}
