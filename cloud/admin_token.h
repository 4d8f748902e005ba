// The "/admin/" actions of station-cloud stand for what an operator does by
// hand on the real services (confirming a scan, opening a shop, ending a
// seller's sessions). They are guarded by the [cloud] admin_token setting,
// sent in the "X-Admin-Token" header.
#pragma once

#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib
class CloudContext;

// Compares digests so that neither the content nor the length of the token
// shows in the time taken. An empty expected token matches nothing: with no
// token configured the admin actions are off.
bool sameSecret(const std::string& given, const std::string& expected);

// True when the request carries the admin token; otherwise answers 403 and
// returns false.
bool checkAdminToken(const httplib::Request& req, httplib::Response& res, const CloudContext& ctx);
