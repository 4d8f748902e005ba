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
  if (lease_->run(sql, rows, affected)) return true;
  fail(lease_->error());
  // Client-side errors (2000 and up) mean the connection itself is broken:
  // it doesn't go back to the pool.
  if (lease_->errorNumber() >= 2000) lease_->close();
  return false;
}

std::string StoreConnection::q(const std::string& value) {
  return "'" + lease_->escape(value) + "'";
}

void StoreConnection::fail(const std::string& message) {
  error_ = message;
  std::fprintf(stderr, "station-cloud: mall: %s\n", message.c_str());
}

long storedNumber(const std::optional<std::string>& value) {
  return value && isDigits(*value) && value->size() < 12 ? std::stol(*value) : 0;
}

bool runSchema(MysqlConnection& admin, const std::vector<const char*>& statements,
               std::string* error) {
  for (const char* sql : statements) {
    if (!admin.run(sql)) {
      if (error) *error = admin.error() + " [" + std::string(sql).substr(0, 80) + "]";
      return false;
    }
  }
  return true;
}
