// The services station-cloud stands in for, one file each.
#pragma once

#include <string>

namespace httplib {
class Server;
}
class CloudContext;

// Data relay "/rc4.php": deciphers one command and runs it on the database.
void registerRelayService(httplib::Server& server, CloudContext& ctx);
// The relay's work for one "data=" value: the reply body.
std::string runRelayRequest(CloudContext& ctx, const std::string& hexData);
// Escapes the row and field separators inside one value of a read reply.
std::string escapeRelayValue(const std::string& value);

// Account service "/api.php": version, sign-in, WeChat sign-in, notice.
void registerAccountService(httplib::Server& server, CloudContext& ctx);
