/*
 * Caps request bodies by path prefix before httplib reads them. The pre-routing handler and the
 * 100-continue handler both run refuseOversizeBody, which judges only the Content-Length and
 * Transfer-Encoding headers. The largest cap also becomes httplib's own payload limit, so no body
 * past it is read on any route. keepConnections sets how long and how often a listener reuses a
 * connection.
 */
#include "body_limits.h"

#include <httplib.h>

#include <algorithm>
#include <string_view>

#include "data/relay_client.h"
#include "picture_upload.h"
#include "replies.h"

namespace {

struct RouteLimit {
  std::string_view prefix;
  std::size_t maxBytes;
};

// The picture uploads carry one picture and the multipart around it; the
// mall's seller pages take a batch of staff or a goods item with its text;
// the rest take a few form fields.
constexpr std::size_t kUploadLimit = kMaxPictureBytes + 4096;
// The first prefix that matches wins. A path that matches none gets kOtherLimit.
constexpr RouteLimit kLimits[] = {
    {"/upload.php", kUploadLimit},
    {"/seller_api/", 256 * 1024},
    {"/admin/", 64 * 1024},
    {"/api.php", 16 * 1024},
};
constexpr std::size_t kOtherLimit = 16 * 1024;

bool carriesBody(const std::string& method) {
  return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

void refuse(httplib::Response& res, int status, const std::string& text) {
  answer(res, text, status, kPlainType);
  // The body that was not read must not be taken for the next request.
  res.set_header("Connection", "close");
}

}  // namespace

std::size_t bodyLimitFor(const std::string& path) {
  for (const RouteLimit& limit : kLimits) {
    if (path.rfind(limit.prefix, 0) == 0) return limit.maxBytes;
  }
  return kOtherLimit;
}

bool refuseOversizeBody(const httplib::Request& req, httplib::Response& res) {
  const std::string length = req.get_header_value("Content-Length");
  const std::string coding = req.get_header_value("Transfer-Encoding");
  // A bodiless method passes only without both headers. A GET that states a length or a coding is
  // checked like a POST.
  if (!carriesBody(req.method) && length.empty() && coding.empty()) return false;
  const std::size_t limit = bodyLimitFor(req.path);
  const std::string tooLarge = limit == kUploadLimit ? "图片太大" : "请求内容太大";
  if (!coding.empty()) {
    refuse(res, 411, "请求内容须注明长度");
    return true;
  }
  if (length.empty()) {
    refuse(res, 411, "请求内容须注明长度");
    return true;
  }
  if (!isDigits(length)) {
    refuse(res, 400, "请求内容长度有误");
    return true;
  }
  // Lengths of more than 12 digits are refused before std::stoull, which could throw past its
  // range. For example, "5000000000000" (13 digits) answers 413 unparsed.
  if (length.size() > 12 || std::stoull(length) > limit) {
    refuse(res, 413, tooLarge);
    return true;
  }
  return false;
}

void limitBodies(httplib::Server& server) {
  std::size_t largest = kOtherLimit;
  for (const RouteLimit& limit : kLimits) largest = std::max(largest, limit.maxBytes);
  server.set_payload_max_length(largest);
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    return refuseOversizeBody(req, res) ? httplib::Server::HandlerResponse::Handled
                                        : httplib::Server::HandlerResponse::Unhandled;
  });
  server.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
    // Answering the refusal's status (400, 411 or 413) instead of 100 tells the client not to send
    // the body at all.
    return refuseOversizeBody(req, res) ? res.status : 100;
  });
}

void keepConnections(httplib::Server& server) {
  server.set_keep_alive_max_count(10000);
  server.set_keep_alive_timeout(3);
  server.set_tcp_nodelay(true);
}
