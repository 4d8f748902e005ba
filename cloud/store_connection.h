// The one way the mall's stores reach their database: a pooled
// administrator connection to "mall" (reset before each use, replaced when
// the server has closed it), borrowed for one piece of work. Failed
// statements are logged and kept as error(); values are quoted for this
// connection. A statement outside a transaction follows the retry rules of
// CloudContext::Lease::runRetrying; one inside a transaction is run once.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cloud_context.h"
#include "data/mysql_connection.h"

class StoreConnection {
 public:
  explicit StoreConnection(CloudContext& ctx, const std::string& db = "mall");
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;

  bool open();
  // Runs one statement; rows (when given) are replaced by its result.
  bool run(const std::string& sql, std::vector<MysqlConnection::Row>* rows = nullptr,
           unsigned long long* affected = nullptr);
  // The value between apostrophes, escaped for this connection.
  std::string q(const std::string& value);
  const std::string& error() const { return error_; }
  // The last statement failed after it was sent and no answer came: it (or
  // the transaction it committed) may have been applied.
  bool outcomeUnknown() const { return unknown_; }

 private:
  void fail(const std::string& message);
  static bool isReadStatement(const std::string& sql);

  CloudContext::Lease lease_;
  std::string error_;
  bool inTransaction_ = false;
  bool unknown_ = false;
};

// A stored whole number (an id, a count): 0 when NULL, not digits or too long.
long storedNumber(const std::optional<std::string>& value);

// Runs schema statements in order with the administrator's connection; on
// failure says which in *error.
bool runSchema(MysqlConnection& admin, const std::vector<const char*>& statements,
               std::string* error);
