/*
 * Builds the relay's command lines, carries them over HTTP and reads the replies. RelayCommand's
 * static helpers quote the table, field list, values and condition, then join the fields, each one
 * followed by the separator. RelayClient stamps each command with a fresh nonce, and encode
 * enciphers it and writes it as hex. send fetches it, adding the station token header when one is
 * set. Reads come back as RelayRead, and a write counts as done only when its reply reads as the
 * number 1. The static reply readers split rows and fields and undo the relay's escapes, and the
 * free functions at the end build SQL values.
 */
#include "data/relay_client.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "data/clock.h"
#include "data/http_access.h"
#include "data/rc4.h"
#include "data/text.h"
#include "data/utf8_valid.h"

namespace {

// Every field is followed by the separator, the last one too, so a command always ends in "| |".
// An empty field still takes its place: {"a", ""} gives "a| || |".
std::string joinFields(std::initializer_list<std::string_view> fields) {
  std::string out;
  for (std::string_view f : fields) {
    out.append(f);
    out.append(RelayCommand::kSeparator);
  }
  return out;
}

}  // namespace

bool RelayCommand::startsWithWhere(std::string_view cond) {
  std::size_t i = 0;
  // Only the six ASCII white-space characters are skipped; any other byte, a non-ASCII space
  // included, ends the skip.
  while (i < cond.size() && (cond[i] == ' ' || cond[i] == '\t' || cond[i] == '\r' ||
                             cond[i] == '\n' || cond[i] == '\f' || cond[i] == '\v'))
    ++i;
  // Fewer than five characters left cannot hold the word. Since i never passes the size, the
  // subtraction cannot wrap. Example: "  WHERE id=1" skips two blanks, lowers "WHERE" and matches.
  if (cond.size() - i < 5 || text::toLowerAscii(cond.substr(i, 5)) != "where") return false;
  if (i + 5 == cond.size()) return true;
  // "whereabouts" is a name, not the key word.
  const unsigned char next = static_cast<unsigned char>(cond[i + 5]);
  // Non-ASCII bytes count as part of a name, so "where名" is not the key word, while "where(" and
  // "where id" are.
  return !(std::isalnum(next) || next == '_' || next >= 0x80);
}

std::string RelayCommand::condition(std::string_view cond) {
  // "where" elsewhere is a value or a name ("`name`='somewhere'"): the
  // condition still needs its key word.
  if (cond.empty() || startsWithWhere(cond)) return std::string(cond);
  // Example: "id=3" gives " WHERE id=3". "somewhere=1" also gets the key word, since it does not
  // begin with it.
  return " WHERE " + std::string(cond);
}

std::string RelayCommand::table(std::string_view name) {
  // A backtick anywhere leaves the name exactly as given, so a name the caller quoted, such as
  // "db`.`t", is not quoted twice.
  if (name.find('`') != std::string_view::npos) return std::string(name);
  return "`" + std::string(name) + "`";
}

std::string RelayCommand::fieldList(std::string_view fields) {
  // Same rule as table: "a,b" becomes "`a,b`", which is a single name, so a list of several fields
  // must come already quoted.
  if (fields.find('`') != std::string_view::npos) return std::string(fields);
  return "`" + std::string(fields) + "`";
}

std::string RelayCommand::valueList(std::string_view values) {
  // Any apostrophe leaves the list untouched; otherwise "x" becomes "'x'". A list of several
  // values must therefore bring its own apostrophes.
  if (values.find('\'') != std::string_view::npos) return std::string(values);
  return "'" + std::string(values) + "'";
}

std::string RelayCommand::query(int nonce, std::string_view db, std::string_view tbl,
                                std::string_view fields, std::string_view cond) {
  // Example: query(42, "shop", "t", "*", "") gives "42| |QUE| |shop| |`t`| |`*`| || |", where the
  // empty condition still takes a field.
  return joinFields(
      {std::to_string(nonce), "QUE", db, table(tbl), fieldList(fields), condition(cond)});
}

std::string RelayCommand::update(int nonce, std::string_view db, std::string_view tbl,
                                 std::string_view assignments, std::string_view cond) {
  // All writes share the verb UPD and are told apart by the letter after the database: u, i or d.
  // The assignments go unquoted.
  return joinFields(
      {std::to_string(nonce), "UPD", db, "u", table(tbl), assignments, condition(cond)});
}

std::string RelayCommand::insert(int nonce, std::string_view db, std::string_view tbl,
                                 std::string_view columns, std::string_view values) {
  return joinFields(
      {std::to_string(nonce), "UPD", db, "i", table(tbl), fieldList(columns), valueList(values)});
}

std::string RelayCommand::remove(int nonce, std::string_view db, std::string_view tbl,
                                 std::string_view cond) {
  return joinFields({std::to_string(nonce), "UPD", db, "d", table(tbl), condition(cond)});
}

std::string RelayCommand::execute(int nonce, std::string_view db, std::string_view statement) {
  // The statement goes as written, with no quoting and no condition handling.
  return joinFields({std::to_string(nonce), "SQL", db, statement});
}

RelayClient::RelayClient(HttpAccess& http, std::string base, std::string key)
    : http_(http), base_(std::move(base)), key_(std::move(key)) {}

int RelayClient::nonce() {
  // Milliseconds since the system started, as a 32-bit integer.
  auto uptime = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
  auto up32 = static_cast<int32_t>(static_cast<uint32_t>(uptime));
  // The 13-digit millisecond time stamp, wrapped into 32 bits as the old
  // integer conversion did.
  SystemClock clock;
  // The stamp is padded on the right with zeros to 13 digits, or cut to 13, then read as decimal
  // modulo 2^32.
  std::string stamp = std::to_string(clock.unixMilliseconds());
  stamp.resize(13, '0');
  uint32_t wrapped = 0;
  for (char c : stamp) wrapped = wrapped * 10u + static_cast<uint32_t>(c - '0');
  // The sum is at most about 4.3e9 in size, so %.13g writes it as a plain integer, possibly with a
  // minus sign.
  double sum = static_cast<double>(up32) + static_cast<double>(static_cast<int32_t>(wrapped));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.13g", sum);
  std::string s = buf;
  // Only the last four characters are read, with non-digits skipped, which gives 0 to 9999. A sum
  // of -1234567 prints as "-1234567", whose last four characters give 4567; a sum of -12 gives 12.
  std::string last = s.size() > 4 ? s.substr(s.size() - 4) : s;
  int n = 0;
  for (char c : last) {
    if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
  }
  return n;
}

std::string RelayClient::encode(std::string_view command) const {
  // The command is converted to UTF-8 before ciphering, so the relay deciphers UTF-8 whatever the
  // local encoding is. Hex keeps the cipher bytes to letters and digits inside the URL.
  return text::toHex(rc4(key_, text::localToUtf8(command)));
}

void RelayClient::setStationToken(std::string token) {
  const bool plain = std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  // A rejected token clears any earlier one rather than keeping it. An empty token passes the
  // check and also leaves none.
  stationToken_ = plain && token.size() <= 256 ? std::move(token) : std::string();
}

RelayRead RelayClient::send(std::string_view command) {
  HttpRequest req;
  req.url = base_ + "/rc4.php?act=decode&b64=no&data=" + encode(command);
  req.timeout = 30;
  // A read may go out again on a new connection when a kept one turns out
  // closed; a write never: its reply may be what was lost.
  const std::size_t verbAt = command.find("| |");
  // The first separator follows the nonce, so the six bytes after it are the verb and its
  // separator; only QUE is allowed to repeat.
  req.mayRepeat = verbAt != std::string_view::npos && command.substr(verbAt + 3, 6) == "QUE| |";
  if (!stationToken_.empty()) req.extraHeaders = "X-Station-Token: " + stationToken_;
  HttpReply reply;
  RelayRead out;
  // The reply's bytes as they came: it is UTF-8 by the protocol, so nothing
  // in it (a stored "<meta charset=...>" say) may pick another character set,
  // and a month of orders is megabytes that need no converting copy.
  std::string body = http_.fetchWithStatus(req, &reply);
  // Both the numeric code and the status text must say 200.
  if (reply.statusCode != 200 || reply.status.rfind("200", 0) != 0) {
    // A transport failure leaves its "7xx" text in the status; a server
    // answering with an error status may still send a page, which is no
    // reply; a reply cut short on the way would be rows missing.
    out.error = reply.status.empty() ? std::string("no reply") : reply.status;
    return out;
  }
  if (!text::isValidUtf8(body)) body = text::utf8ToLocal(body);
  if (isErrorText(body)) {
    out.error = std::move(body);
    return out;
  }
  // An empty body lands here as a successful read of no rows.
  out.ok = true;
  out.text = std::move(body);
  return out;
}

RelayRead RelayClient::query(std::string_view db, std::string_view table, std::string_view fields,
                             std::string_view cond) {
  return send(RelayCommand::query(nonce(), db, table, fields, cond));
}

std::optional<std::vector<std::string>> RelayClient::queryPieces(std::string_view db,
                                                                 std::string_view table,
                                                                 std::string_view fields,
                                                                 std::string_view cond) {
  const RelayRead read = query(db, table, fields, cond);
  if (!read) return std::nullopt;
  std::vector<std::string> pieces;
  // Each row is split at "/" rather than at "*&*", and no escape is undone; the pieces of all rows
  // go into one flat list.
  for (const std::string& row : text::splitNonEmpty(read.text, "<br>")) {
    for (std::string& p : text::splitNonEmpty(row, "/")) pieces.push_back(std::move(p));
  }
  return pieces;
}

namespace {

// A write counts only when the read itself succeeded and its text reads as 1. A transport failure
// or an error text gives false.
bool written(const RelayRead& reply) { return reply && RelayClient::isWriteSuccess(reply.text); }

}  // namespace

bool RelayClient::update(std::string_view db, std::string_view table, std::string_view assignments,
                         std::string_view cond) {
  return written(send(RelayCommand::update(nonce(), db, table, assignments, cond)));
}

bool RelayClient::insert(std::string_view db, std::string_view table, std::string_view columns,
                         std::string_view values) {
  return written(send(RelayCommand::insert(nonce(), db, table, columns, values)));
}

bool RelayClient::remove(std::string_view db, std::string_view table, std::string_view cond) {
  return written(send(RelayCommand::remove(nonce(), db, table, cond)));
}

bool RelayClient::execute(std::string_view db, std::string_view statement) {
  return written(send(RelayCommand::execute(nonce(), db, statement)));
}

bool RelayClient::isErrorText(std::string_view body) { return body.starts_with("错误"); }

bool RelayClient::isWriteSuccess(std::string_view body) {
  std::size_t i = 0;
  while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) ++i;
  std::size_t start = i;
  while (i < body.size() && body[i] >= '0' && body[i] <= '9') ++i;
  // Example: " 001ok" skips the blank, takes "001", drops the zeros to "1" and succeeds. "10", "0"
  // and an empty body fail.
  std::string_view digits = body.substr(start, i - start);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits == "1";
}

std::string RelayClient::decodeValue(std::string_view field) {
  // A field with no '&' is returned as it is, without the scan.
  if (field.find('&') == std::string_view::npos) return std::string(field);
  static constexpr std::pair<std::string_view, std::string_view> kEscapes[] = {
      {"&amp;", "&"}, {"&lt;br&gt;", "<br>"}, {"&#38169;", "错"}};
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size();) {
    bool replaced = false;
    if (field[i] == '&') {
      // The table is tried in order at each '&', and the output is never scanned again:
      // "&amp;lt;br&gt;" gives "&lt;br&gt;", not "<br>". An '&' that starts no known escape is
      // copied as it is.
      for (const auto& [escaped, value] : kEscapes) {
        if (field.substr(i, escaped.size()) == escaped) {
          out += value;
          i += escaped.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(field[i++]);
  }
  return out;
}

std::vector<std::string> RelayClient::splitRow(std::string_view row) {
  // Empty fields are kept so each value keeps its column: "a*&**&*c" gives three fields, the
  // middle one empty.
  std::vector<std::string> fields = text::splitKeepEmpty(row, "*&*");
  for (std::string& f : fields) {
    if (f.find('&') != std::string::npos) f = decodeValue(f);
  }
  return fields;
}

std::vector<std::vector<std::string>> RelayClient::splitReply(std::string_view reply) {
  std::vector<std::vector<std::string>> out;
  // The reply is converted from UTF-8 to the local encoding before splitting. These fields are
  // therefore in the local encoding, unlike RelayRead::text.
  for (const std::string& row : text::splitNonEmpty(text::utf8ToLocal(reply), "<br>")) {
    out.push_back(splitRow(row));
  }
  return out;
}

std::vector<std::vector<std::string>> RelayClient::rows(std::string_view reply,
                                                        std::size_t fieldCount) {
  std::vector<std::vector<std::string>> out = splitReply(reply);
  // Rows with any other field count are dropped without notice: with fieldCount 3, a row "a*&*b"
  // is left out.
  std::erase_if(out, [&](const std::vector<std::string>& r) { return r.size() != fieldCount; });
  return out;
}

std::string sqlEscape(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  // Each listed byte becomes a backslash escape, so "O'Neil" gives O\'Neil. Every other byte,
  // non-ASCII included, passes unchanged.
  for (char c : value) {
    switch (c) {
      case '\0':
        out += "\\0";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\'':
        out += "\\'";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\x1a':
        out += "\\Z";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string sqlQuote(std::string_view value) { return "'" + sqlEscape(value) + "'"; }

bool isDigits(std::string_view value) {
  if (value.empty()) return false;
  // Only ASCII 0 to 9 pass; a sign, blank or decimal point fails, so "-1" and "1.5" are refused.
  for (char c : value) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
