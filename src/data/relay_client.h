// The data relay: each command is one line of "| |"-separated fields,
// enciphered with RC4 under the relay key, written as upper-case hex and sent
// as one HTTP GET. Reads answer rows joined by "<br>" with fields joined by
// "*&*"; writes answer "1" on success.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class HttpAccess;

// Builds command texts, applying the relay's quoting rules.
struct RelayCommand {
  // " WHERE " + condition, unless empty or already beginning with the word
  // "where" (after blanks, in any letter case).
  static std::string condition(std::string_view cond);
  static bool startsWithWhere(std::string_view cond);
  // Backticks around a table name that has none.
  static std::string table(std::string_view name);
  // One pair of backticks around a whole field list that has none ("*" → "`*`").
  static std::string fieldList(std::string_view fields);
  // One pair of apostrophes around a whole value list that has none.
  static std::string valueList(std::string_view values);

  static std::string query(int nonce, std::string_view db, std::string_view table,
                           std::string_view fields, std::string_view cond);
  static std::string update(int nonce, std::string_view db, std::string_view table,
                            std::string_view assignments, std::string_view cond);
  static std::string insert(int nonce, std::string_view db, std::string_view table,
                            std::string_view columns, std::string_view values);
  static std::string remove(int nonce, std::string_view db, std::string_view table,
                            std::string_view cond);
  static std::string execute(int nonce, std::string_view db, std::string_view statement);

  // The relay's field separator.
  static constexpr std::string_view kSeparator = "| |";
};

// The outcome of a read. It failed when the relay could not be reached,
// answered with an HTTP status other than 200, or answered its error text;
// otherwise `text` is the reply, and an empty reply is a read of no rows.
// Callers tell the two apart: a failed read must never be taken for "no
// rows", nor split into a row.
struct RelayRead {
  bool ok = false;
  std::string text;   // the reply, still UTF-8 (empty when the read failed)
  std::string error;  // why the read failed
  explicit operator bool() const { return ok; }
};

class RelayClient {
 public:
  RelayClient(HttpAccess& http, std::string base, std::string key);

  // QUE: the reply text (UTF-8), or the failure.
  RelayRead query(std::string_view db, std::string_view table, std::string_view fields,
                  std::string_view cond);
  // QUE split at "<br>" and each row at "/", all pieces in order; nothing
  // when the read failed.
  std::optional<std::vector<std::string>> queryPieces(std::string_view db, std::string_view table,
                                                      std::string_view fields,
                                                      std::string_view cond);
  bool update(std::string_view db, std::string_view table, std::string_view assignments,
              std::string_view cond);
  bool insert(std::string_view db, std::string_view table, std::string_view columns,
              std::string_view values);
  bool remove(std::string_view db, std::string_view table, std::string_view cond);
  bool execute(std::string_view db, std::string_view statement);

  // The station token of the signed-in station (the sign-in reply's
  // "token"), sent with every command in the header "X-Station-Token" so the
  // relay runs it as that station; a relay that does not know the header
  // ignores it. Kept in memory only. A token that is not letters and digits
  // is not sent (it would not be a header line). Empty: none is sent.
  void setStationToken(std::string token);
  const std::string& stationToken() const { return stationToken_; }

  // Sends one finished command text; the reply body, or the failure.
  RelayRead send(std::string_view command);
  // The enciphered, hex-written form of a command (what goes after "data=").
  std::string encode(std::string_view command) const;

  // A nonce from 0 to 9999 built from the uptime and the time stamp.
  static int nonce();
  // True exactly when the body reads as the whole number 1 (leading blanks
  // skipped, reading stops at the first non-digit).
  static bool isWriteSuccess(std::string_view body);
  // The relay answers a command it could not run with a text starting with
  // "错误" ("错误：" and the reason); no successful reply starts that way.
  static bool isErrorText(std::string_view body);
  // Reading a QUE reply. The relay sends a value's "&" as "&amp;" where it
  // would form a separator or could be taken for an escape, a "<br>" inside
  // a value as "&lt;br&gt;", and the "错" that opens a reply's first value
  // as "&#38169;"; so every "<br>" and "*&*" of a reply is a separator, and
  // each field decoded gives back the stored value exactly.
  //
  // The reply's rows (at "<br>", empty rows dropped: an empty reply is no
  // rows), each split into its fields (splitRow).
  static std::vector<std::vector<std::string>> splitReply(std::string_view reply);
  // One row's fields at "*&*", empty fields kept, each decoded.
  static std::vector<std::string> splitRow(std::string_view row);
  // One field with the relay's escapes undone.
  static std::string decodeValue(std::string_view field);
  // The rows of splitReply that have exactly `fieldCount` fields.
  static std::vector<std::vector<std::string>> rows(std::string_view reply, std::size_t fieldCount);

 private:
  HttpAccess& http_;
  std::string base_;
  std::string key_;
  std::string stationToken_;
};

// Safe building of SQL values. Every value placed between apostrophes goes
// through sqlQuote, which escapes it by MySQL's rules, so text typed by a user
// or returned by a service can never end the literal and change the command.
std::string sqlEscape(std::string_view value);
std::string sqlQuote(std::string_view value);  // "'" + sqlEscape(value) + "'"
// A value written unquoted (an id) must be all decimal digits, non-empty.
bool isDigits(std::string_view value);
