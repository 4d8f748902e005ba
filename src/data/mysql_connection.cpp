#include "data/mysql_connection.h"

#include <mysql.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <future>

namespace {

// How long one wait on the server's socket lasts before the hook is called.
constexpr int kWaitSliceMs = 25;

// Waits for what the client library asked for (a status of the non-blocking
// calls), calling the hook between short slices; the events that came.
int waitForServer(MYSQL* handle, int status, const std::function<void()>& hook) {
  pollfd fd{};
  fd.fd = mysql_get_socket(handle);
  if (status & MYSQL_WAIT_READ) fd.events |= POLLIN;
  if (status & MYSQL_WAIT_WRITE) fd.events |= POLLOUT;
  if (status & MYSQL_WAIT_EXCEPT) fd.events |= POLLPRI;
  long left =
      (status & MYSQL_WAIT_TIMEOUT) ? static_cast<long>(mysql_get_timeout_value_ms(handle)) : -1;
  const int asked = status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE | MYSQL_WAIT_EXCEPT);
  for (;;) {
    const int slice = left >= 0 && left < kWaitSliceMs ? static_cast<int>(left) : kWaitSliceMs;
    const int n = poll(&fd, 1, slice);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return asked;  // the library's own read or write then reports the failure
    if (n > 0) {
      int ready = 0;
      if (fd.revents & POLLIN) ready |= MYSQL_WAIT_READ;
      if (fd.revents & POLLOUT) ready |= MYSQL_WAIT_WRITE;
      if (fd.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
      return ready ? ready : asked;  // hang-up or error: let the library find out
    }
    if (left >= 0) {
      left -= slice;
      if (left <= 0) return MYSQL_WAIT_TIMEOUT;
    }
    if (hook) hook();
  }
}

}  // namespace

struct MysqlConnection::Impl {
  MYSQL* handle = nullptr;
  std::string lastError;
  unsigned int lastErrno = 0;
  std::string charset;  // what connect() was given, put back by resetSession()
  std::string database;
  std::function<void()> hook;
  // The client library's non-blocking calls do not hand back control while
  // TLS waits on the server, so a TLS connection makes its blocking calls on
  // a helper thread and calls the hook here meanwhile.
  bool tls = false;

  template <typename Call>
  void aside(Call call) {
    std::future<void> done = std::async(std::launch::async, call);
    while (done.wait_for(std::chrono::milliseconds(kWaitSliceMs)) != std::future_status::ready) {
      hook();
    }
    done.get();
  }

  // Runs a call of the non-blocking API to its end: `start` begins it,
  // `resume` goes on with the events that came.
  template <typename Start, typename Resume>
  void drive(Start start, Resume resume) {
    int status = start();
    while (status) status = resume(waitForServer(handle, status, hook));
  }

  void remember() {
    if (handle) {
      lastError = mysql_error(handle);
      lastErrno = mysql_errno(handle);
    }
  }
};

MysqlConnection::MysqlConnection() : impl_(std::make_unique<Impl>()) {}

MysqlConnection::~MysqlConnection() { close(); }

void MysqlConnection::setWaitHook(std::function<void()> hook) { impl_->hook = std::move(hook); }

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
  if (p.readTimeoutSeconds > 0) {
    unsigned int t = static_cast<unsigned int>(p.readTimeoutSeconds);
    mysql_options(impl_->handle, MYSQL_OPT_READ_TIMEOUT, &t);
  }
  if (p.writeTimeoutSeconds > 0) {
    unsigned int t = static_cast<unsigned int>(p.writeTimeoutSeconds);
    mysql_options(impl_->handle, MYSQL_OPT_WRITE_TIMEOUT, &t);
  }
  if (!p.sslCa.empty()) {
    // TLS is required, not merely offered, and the server must prove it is
    // the host asked for with a certificate from this CA.
    mysql_options(impl_->handle, MYSQL_OPT_SSL_CA, p.sslCa.c_str());
    my_bool on = 1;
    mysql_options(impl_->handle, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_options(impl_->handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
  }
  const char* socket = p.unixSocket.empty() ? nullptr : p.unixSocket.c_str();
  const char* host = socket ? "localhost" : p.host.c_str();
  const char* database = p.database.empty() ? nullptr : p.database.c_str();
  const auto port = static_cast<unsigned int>(p.port);
  MYSQL* connected = nullptr;
  impl_->tls = !p.sslCa.empty();
  if (impl_->hook && impl_->tls) {
    impl_->aside([&] {
      connected = mysql_real_connect(impl_->handle, host, p.user.c_str(), p.password.c_str(),
                                     database, port, socket, 0);
    });
  } else if (impl_->hook) {
    mysql_options(impl_->handle, MYSQL_OPT_NONBLOCK, nullptr);
    MYSQL* h = impl_->handle;
    impl_->drive(
        [&] {
          return mysql_real_connect_start(&connected, h, host, p.user.c_str(), p.password.c_str(),
                                          database, port, socket, 0);
        },
        [&](int ready) { return mysql_real_connect_cont(&connected, h, ready); });
  } else {
    connected = mysql_real_connect(impl_->handle, host, p.user.c_str(), p.password.c_str(),
                                   database, port, socket, 0);
  }
  if (!connected) {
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

bool MysqlConnection::idleAndOpen() {
  if (!impl_->handle) return false;
  pollfd fd{};
  fd.fd = mysql_get_socket(impl_->handle);
  fd.events = POLLIN;
  const int ready = fd.fd < 0 ? -1 : ::poll(&fd, 1, 0);
  if (ready == 0) return true;
  impl_->lastError = "the server has closed the connection";
  impl_->lastErrno = 2006;  // CR_SERVER_GONE_ERROR
  close();
  return false;
}

bool MysqlConnection::run(std::string_view sql, std::vector<Row>* rows,
                          unsigned long long* affected) {
  if (!impl_->handle) {
    impl_->lastError = "not connected";
    return false;
  }
  MYSQL* h = impl_->handle;
  const auto length = static_cast<unsigned long>(sql.size());
  int failed = 0;
  MYSQL_RES* res = nullptr;
  if (impl_->hook && impl_->tls) {
    impl_->aside([&] { failed = mysql_real_query(h, sql.data(), length); });
  } else if (impl_->hook) {
    impl_->drive([&] { return mysql_real_query_start(&failed, h, sql.data(), length); },
                 [&](int ready) { return mysql_real_query_cont(&failed, h, ready); });
  } else {
    failed = mysql_real_query(h, sql.data(), length);
  }
  if (failed != 0) {
    impl_->remember();
    return false;
  }
  if (rows) rows->clear();
  if (impl_->hook && impl_->tls) {
    impl_->aside([&] { res = mysql_store_result(h); });
  } else if (impl_->hook) {
    impl_->drive([&] { return mysql_store_result_start(&res, h); },
                 [&](int ready) { return mysql_store_result_cont(&res, h, ready); });
  } else {
    res = mysql_store_result(h);
  }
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
