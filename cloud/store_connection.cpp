/*
 * Borrows one administrator connection when constructed and runs statements through it, retrying
 * outside a transaction and sending them once inside one. It tracks whether a transaction is open
 * and whether a failed statement may still have been applied, and logs every failure to stderr.
 */
#include "store_connection.h"

#include <cstdio>

#include "data/relay_client.h"

StoreConnection::StoreConnection(CloudContext& ctx, const std::string& db)
    : lease_(ctx.connection(CloudContext::DbUser::Admin, db)) {
  if (!lease_) fail("no database connection: " + lease_->error());
}

bool StoreConnection::open() { return static_cast<bool>(lease_); }

bool StoreConnection::run(const std::string& sql, std::vector<MysqlConnection::Row>* rows,
                          unsigned long long* affected) {
  if (!lease_) {
    fail("no database connection");
    return false;
  }
  // Inside a transaction a statement is never retried alone: a conflict
  // rolled back the whole transaction, which the caller sees fail.
  const bool opens = sql.rfind("START TRANSACTION", 0) == 0;
  const bool ends = sql.rfind("COMMIT", 0) == 0 || sql.rfind("ROLLBACK", 0) == 0;
  bool ok = false;
  // A transaction's own statements, including the START TRANSACTION that opens it, go straight to
  // the connection, once.
  if (inTransaction_ || opens) {
    ok = lease_->run(sql, rows, affected);
    // Client-side errors (2000 and up) mean the connection itself is broken:
    // it doesn't go back to the pool.
    if (!ok && lease_->errorNumber() >= 2000) {
      // A broken connection during COMMIT, ROLLBACK or an open transaction means the work may or
      // may not have landed.
      unknown_ = ends || inTransaction_;
      lease_->close();
    }
  } else {
    // Only plain reads are marked safe to repeat.
    ok = lease_.runRetrying(sql, rows, affected, isReadStatement(sql));
    unknown_ = !ok && lease_.outcomeUnknown();
  }
  if (opens && ok) inTransaction_ = true;
  // Any failure clears the flag, so the next statement takes the retrying path.
  if (ends || !ok) inTransaction_ = false;
  if (ok) return true;
  fail(lease_ ? lease_->error() : "no database connection");
  return false;
}

bool StoreConnection::isReadStatement(const std::string& sql) {
  // SELECT … FOR UPDATE takes row locks, so it does not count as a read.
  return sql.rfind("SELECT", 0) == 0 && sql.find("FOR UPDATE") == std::string::npos;
}

std::string StoreConnection::q(const std::string& value) {
  return "'" + lease_->escape(value) + "'";
}

void StoreConnection::fail(const std::string& message) {
  error_ = message;
  std::fprintf(stderr, "station-cloud: mall: %s\n", message.c_str());
}

long storedNumber(const std::optional<std::string>& value) {
  // "42" gives 42, while NULL or a 12-digit string gives 0.
  return value && isDigits(*value) && value->size() < 12 ? std::stol(*value) : 0;
}

bool runSchema(MysqlConnection& admin, const std::vector<const char*>& statements,
               std::string* error) {
  for (const char* sql : statements) {
    if (!admin.run(sql)) {
      // Statements run before the failing one stay applied, and only the first 80 characters of
      // the failing one are quoted.
      if (error) *error = admin.error() + " [" + std::string(sql).substr(0, 80) + "]";
      return false;
    }
  }
  return true;
}
