// The mall's mobile site for delivery staff (plain HTTP): its front page,
// which the station shows as a QR code for the staff to scan, and the
// product pictures the station fetches at start-up.
//
//   GET /                        the front page
//   GET /uploads/lxdz/<id>.jpg   a product picture from [cloud] staff_site_dir
//                                ("uploads/lxdz/<id>.jpg" there); the id is
//                                digits, so no name can reach outside
#include <httplib.h>

#include <filesystem>
#include <string>

#include "cloud_context.h"
#include "data/atomic_file.h"
#include "data/relay_client.h"
#include "replies.h"
#include "services.h"

namespace {

const char* kFrontBody =
    "<h1>奶站商城 · 配送员</h1>\n"
    "<p>配送员请用手机号码登录，录入和修改订单。初始密码请向站长索取，登录后请修改密码。</p>\n"
    "<form method=\"post\" action=\"/staff/login\">\n"
    "<p><label>手机号码 <input name=\"mobile\" type=\"tel\"></label></p>\n"
    "<p><label>密码 <input name=\"password\" type=\"password\"></label></p>\n"
    "<p><button type=\"submit\">登录</button></p>\n"
    "</form>\n";

}  // namespace

bool isPictureName(const std::string& name) {
  static const std::string kSuffix = ".jpg";
  if (name.size() <= kSuffix.size() || name.size() > 20 + kSuffix.size()) return false;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  return isDigits(std::string_view(name).substr(0, name.size() - kSuffix.size()));
}

void registerStaffSiteService(httplib::Server& server, CloudContext& ctx) {
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    static const std::string page =
        htmlPage("配送员登录 - 奶站商城", kFrontBody,
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    res.set_content(page, kHtmlType);
  });

  server.Get(R"(/uploads/lxdz/(.*))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    if (!isPictureName(name)) {
      res.status = 400;
      res.set_content("bad picture name\n", kPlainType);
      return;
    }
    const std::string& dir = ctx.config().staffSiteDir;
    const std::filesystem::path path = std::filesystem::path(dir) / "uploads" / "lxdz" / name;
    std::error_code ec;
    if (dir.empty() || !std::filesystem::is_regular_file(path, ec)) {
      res.status = 404;
      res.set_content("no such picture\n", kPlainType);
      return;
    }
    auto bytes = files::readWhole(path.string());
    if (!bytes) {
      res.status = 404;
      return;
    }
    res.set_content(*bytes, "image/jpeg");
  });
}
