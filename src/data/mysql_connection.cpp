#include "data/mysql_connection.h"

#include <mysql.h>

struct MysqlConnection::Impl {
  MYSQL* handle = nullptr;
  std::string lastError;
  unsigned int lastErrno = 0;
  std::string charset;  // what connect() was given, put back by resetSession()
  std::string database;

  void remember() {
    if (handle) {
      lastError = mysql_error(handle);
      lastErrno = mysql_errno(handle);
    }
  }
};

MysqlConnection::MysqlConnection() : impl_(std::make_unique<Impl>()) {}

MysqlConnection::~MysqlConnection() { close(); }

bool MysqlConnection::connect(const MysqlParams& p) {
  close();
  impl_->handle = mysql_init(nullptr);
  if (!impl_->handle) {
    impl_->lastError = "out of memory";
    return false;
  }
  unsigned int timeout = static_cast<unsigned int>(p.connectTimeoutSeconds);
  mysql_options(impl_->handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(impl_->handle, MYSQL_SET_CHARSET_NAME, p.charset.c_str());
  const char* socket = p.unixSocket.empty() ? nullptr : p.unixSocket.c_str();
  if (!mysql_real_connect(impl_->handle, socket ? "localhost" : p.host.c_str(), p.user.c_str(),
                          p.password.c_str(), p.database.empty() ? nullptr : p.database.c_str(),
                          static_cast<unsigned int>(p.port), socket, 0)) {
    impl_->remember();
    mysql_close(impl_->handle);
    impl_->handle = nullptr;
    return false;
  }
  impl_->charset = p.charset;
  impl_->database = p.database;
  return true;
}

bool MysqlConnection::isOpen() const { return impl_->handle != nullptr; }

void MysqlConnection::close() {
  if (impl_->handle) {
    mysql_close(impl_->handle);
    impl_->handle = nullptr;
  }
}

bool MysqlConnection::selectDatabase(const std::string& db) {
  if (!impl_->handle) return false;
  if (mysql_select_db(impl_->handle, db.c_str()) != 0) {
    impl_->remember();
    return false;
  }
  impl_->database = db;
  return true;
}

bool MysqlConnection::resetSession() {
  if (!impl_->handle) return false;
  // The reset keeps the default database and leaves the client library
  // believing in whatever character set a "SET NAMES" chose, so both are set
  // again explicitly.
  bool ok =
      mysql_reset_connection(impl_->handle) == 0 &&
      mysql_set_character_set(impl_->handle, impl_->charset.c_str()) == 0 &&
      (impl_->database.empty() || mysql_select_db(impl_->handle, impl_->database.c_str()) == 0);
  if (!ok) {
    impl_->remember();
    close();
  }
  return ok;
}

bool MysqlConnection::run(std::string_view sql, std::vector<Row>* rows,
                          unsigned long long* affected) {
  if (!impl_->handle) {
    impl_->lastError = "not connected";
    return false;
  }
  if (mysql_real_query(impl_->handle, sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
    impl_->remember();
    return false;
  }
  if (rows) rows->clear();
  MYSQL_RES* res = mysql_store_result(impl_->handle);
  if (res) {
    unsigned int n = mysql_num_fields(res);
    while (MYSQL_ROW r = mysql_fetch_row(res)) {
      unsigned long* lengths = mysql_fetch_lengths(res);
      if (rows) {
        Row row;
        row.reserve(n);
        for (unsigned int i = 0; i < n; ++i) {
          if (r[i]) {
            row.emplace_back(std::string(r[i], lengths[i]));
          } else {
            row.emplace_back(std::nullopt);
          }
        }
        rows->push_back(std::move(row));
      }
    }
    mysql_free_result(res);
    if (affected) *affected = 0;
    return true;
  }
  if (mysql_field_count(impl_->handle) != 0) {  // a result was expected but failed
    impl_->remember();
    return false;
  }
  if (affected) *affected = mysql_affected_rows(impl_->handle);
  return true;
}

std::string MysqlConnection::error() const { return impl_->lastError; }

unsigned int MysqlConnection::errorNumber() const { return impl_->lastErrno; }

std::string MysqlConnection::escape(std::string_view value) const {
  std::string out(value.size() * 2 + 1, '\0');
  unsigned long n;
  if (impl_->handle) {
    n = mysql_real_escape_string(impl_->handle, out.data(), value.data(),
                                 static_cast<unsigned long>(value.size()));
  } else {
    n = mysql_escape_string(out.data(), value.data(), static_cast<unsigned long>(value.size()));
  }
  out.resize(n);
  return out;
}
