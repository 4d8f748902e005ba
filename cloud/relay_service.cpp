// The data relay. A command arrives as RC4-enciphered, hex-written text:
// nonce, verb and the verb's fields, each followed by "| |". Reads answer the
// rows joined by "<br>" with fields joined by "*&*" (NULL as empty text);
// writes answer "1". Anything malformed answers an error text that starts
// with "错误" and never reads as the number 1.
//
// Inside a value, the two separators are written as HTML entities so that a
// value can never split a row or a field: "<br>" becomes "&lt;br&gt;" and
// "*&*" becomes "*&amp;*".
//
// The relay's database user may only read and write rows (SELECT, INSERT,
// UPDATE, DELETE) of "hrdb", "wz" and the stations' "lx_" databases, and
// runs one statement per command, so a command can't change the schema,
// accounts or privileges.
#include <httplib.h>

#include <string_view>
#include <vector>

#include "cloud_context.h"
#include "data/rc4.h"
#include "data/text.h"
#include "services.h"

namespace {

const std::string kSep = "| |";

std::string fail(const std::string& why) { return "错误：" + why; }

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

std::string rowsReply(const std::vector<MysqlConnection::Row>& rows) {
  std::string out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (r) out += "<br>";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (c) out += "*&*";
      if (rows[r][c]) out += escapeRelayValue(*rows[r][c]);
    }
  }
  return out;
}

}  // namespace

std::string escapeRelayValue(const std::string& value) {
  if (value.find("<br>") == std::string::npos && value.find("*&*") == std::string::npos) {
    return value;
  }
  return text::replaceAll(text::replaceAll(value, "<br>", "&lt;br&gt;"), "*&*", "*&amp;*");
}

std::string runRelayRequest(CloudContext& ctx, const std::string& hexData) {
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
    sql = "SELECT " + f[4] + " FROM " + f[3] + f[5];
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

  auto conn = ctx.relayConnection(db);
  if (!conn) return fail("数据库连接失败");
  std::vector<MysqlConnection::Row> rows;
  if (!conn->run(sql, &rows)) {
    std::string why = conn->error();
    // Client-side errors (2000 and up) mean the connection itself is broken:
    // don't hand it back to the pool.
    if (conn->errorNumber() >= 2000) conn->close();
    return fail(why);
  }
  if (isRead || !rows.empty()) return rowsReply(rows);
  return "1";
}

void registerRelayService(httplib::Server& server, CloudContext& ctx) {
  server.Get("/rc4.php", [&ctx](const httplib::Request& req, httplib::Response& res) {
    std::string body;
    if (req.get_param_value("act") != "decode" || req.get_param_value("b64") != "no") {
      body = fail("参数不对");
    } else {
      body = runRelayRequest(ctx, req.get_param_value("data"));
    }
    res.set_content(body, "text/html; charset=utf-8");
  });
}
