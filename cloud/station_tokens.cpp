#include "station_tokens.h"

#include "cloud_context.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "replies.h"
#include "store_connection.h"

namespace {

// How long a checked token is believed without asking the database again.
constexpr auto kRecheck = std::chrono::seconds(5);
// Its expiry is moved on at most this often (a write per token per minute,
// not per command).
constexpr long kRenewEverySeconds = 60;

std::string digestOf(const std::string& token) { return text::sha256Hex(token); }

bool looksLikeToken(const std::string& token) {
  return token.size() == 64 && token.find_first_not_of("0123456789abcdef") == std::string::npos;
}

}  // namespace

std::optional<std::string> issueStationToken(CloudContext& ctx, const std::string& uid,
                                             const std::string& account) {
  if (!isDigits(uid)) return std::nullopt;
  const auto token = randomHex(32);
  if (!token) return std::nullopt;
  auto conn = ctx.connection(CloudContext::DbUser::Admin, "wz");
  if (!conn) return std::nullopt;
  const std::string hours = std::to_string(ctx.config().stationTokenHours);
  // Expired tokens of the station go as a new one comes.
  conn->run("DELETE FROM `station_token` WHERE `uid`=" + uid + " AND `expires`<NOW()");
  if (!conn->run("INSERT INTO `station_token` (`digest`,`uid`,`username`,`expires`) VALUES ('" +
                 digestOf(*token) + "'," + uid + ",'" + conn->escape(account) +
                 "',NOW() + INTERVAL " + hours + " HOUR)")) {
    return std::nullopt;
  }
  return token;
}

std::optional<StationIdentity> checkStationToken(CloudContext& ctx, const std::string& token,
                                                 bool* databaseFailed) {
  if (databaseFailed) *databaseFailed = false;
  if (!looksLikeToken(token)) return std::nullopt;
  const std::string digest = digestOf(token);
  const auto now = std::chrono::steady_clock::now();
  if (auto known = ctx.knownStation(digest, now - kRecheck)) {
    return StationIdentity{known->uid, known->account};
  }
  auto conn = ctx.connection(CloudContext::DbUser::Admin, "wz");
  // A database that cannot be asked says nothing about the token: the
  // station is not told its sign-in ended (it would sign in again for
  // nothing), the caller says the database failed.
  if (!conn) {
    if (databaseFailed) *databaseFailed = true;
    return std::nullopt;
  }
  std::vector<MysqlConnection::Row> rows;
  if (!conn.runRetrying("SELECT `uid`,`username`,TIMESTAMPDIFF(SECOND,NOW(),`expires`) FROM "
                        "`station_token` WHERE `digest`='" +
                            digest + "' AND `expires`>NOW()",
                        &rows, nullptr, true)) {
    if (databaseFailed) *databaseFailed = true;
    return std::nullopt;
  }
  if (rows.empty() || !rows[0][0] || !rows[0][1]) {
    ctx.forgetStationToken(digest);
    return std::nullopt;
  }
  const long left = storedNumber(rows[0][2]);
  const long lifetime = ctx.config().stationTokenHours * 3600L;
  if (lifetime - left >= kRenewEverySeconds) {
    conn.runRetrying("UPDATE `station_token` SET `expires`=NOW() + INTERVAL " +
                     std::to_string(ctx.config().stationTokenHours) + " HOUR WHERE `digest`='" +
                     digest + "'");
  }
  StationIdentity who{*rows[0][0], *rows[0][1]};
  ctx.rememberStation(digest, who.uid, who.account, now);
  return who;
}

bool revokeStationTokens(CloudContext& ctx, const std::string& account, std::string* error,
                         unsigned long long* revoked) {
  auto conn = ctx.connection(CloudContext::DbUser::Admin, "wz");
  if (!conn) {
    if (error) *error = conn->error();
    return false;
  }
  unsigned long long n = 0;
  if (!conn->run("DELETE FROM `station_token` WHERE `username`='" + conn->escape(account) + "'",
                 nullptr, &n)) {
    if (error) *error = conn->error();
    return false;
  }
  ctx.forgetStation(account);
  if (revoked) *revoked = n;
  return true;
}
