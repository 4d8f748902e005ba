// One connection to a MySQL/MariaDB server through the MySQL C API. The
// program uses it for the bulk insert of order rows; station-cloud uses it to
// run the relay's commands. Not shared between threads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MysqlParams {
  std::string host = "127.0.0.1";
  int port = 3306;
  std::string user;
  std::string password;
  std::string database;  // may be empty
  std::string charset = "utf8mb4";
  std::string unixSocket;  // used instead of host/port when set
  int connectTimeoutSeconds = 10;
  // Longest wait for the server to take or answer one packet; 0 = the
  // client library's own (hours).
  int readTimeoutSeconds = 0;
  int writeTimeoutSeconds = 0;
  // When set, the connection is TLS and the server's certificate must be
  // signed by this CA (PEM file) and name the host; without TLS nothing is
  // sent.
  std::string sslCa;
};

class MysqlConnection {
 public:
  using Row = std::vector<std::optional<std::string>>;  // nullopt = SQL NULL

  MysqlConnection();
  ~MysqlConnection();
  MysqlConnection(const MysqlConnection&) = delete;
  MysqlConnection& operator=(const MysqlConnection&) = delete;

  // Called while the connection waits on the server (connecting, a
  // statement, its result), every few hundredths of a second, so that a
  // window thread can keep its windows painted through a long statement.
  // Set before connect(); without one the calls block as the client library
  // does.
  void setWaitHook(std::function<void()> hook);

  bool connect(const MysqlParams& params);
  bool isOpen() const;
  void close();
  bool selectDatabase(const std::string& db);
  // Clears what earlier statements left in the session (an open transaction,
  // autocommit and other session variables, user variables, locks, temporary
  // tables) and puts back the character set and default database the
  // connection was opened with (or last given to selectDatabase), so that a
  // reused connection behaves like a new one. Also tells whether the server
  // is still there: false when it has closed the connection (idle limit,
  // restart), which is then closed here.
  bool resetSession();
  // Whether an idle connection still looks usable, without a round trip:
  // a server that has closed it (idle limit, restart, an error before
  // closing) has left something to read on its socket, and a connection
  // waits for nothing unasked. False (and closed here) when it has.
  bool idleAndOpen();

  // Runs one statement (never several: multi-statements stay off). A
  // statement with a result set replaces `rows` with its rows; others report
  // affected rows.
  bool run(std::string_view sql, std::vector<Row>* rows = nullptr,
           unsigned long long* affected = nullptr);

  std::string error() const;
  unsigned int errorNumber() const;
  // Escapes a value for use between apostrophes with this connection's
  // character set (mysql_real_escape_string).
  std::string escape(std::string_view value) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
