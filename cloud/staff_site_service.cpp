// The mall's mobile site for delivery staff (plain HTTP): its front page,
// which the station shows as a QR code for the staff to scan, the product
// pictures the station fetches at start-up, and the pictures a station puts
// up for its own products.
//
//   GET  /                          the front page
//   GET  /uploads/lxdz/<id>.jpg     a product picture from [cloud] staff_site_dir
//                                   ("uploads/lxdz/<id>.jpg" there)
//   GET  /uploads/<account>/<id>.jpg  a station's own picture of a product
//   POST /upload.php?shop=<account>   multipart, one JPEG named "<id>.jpg":
//                                   stores the station's picture. Needs the
//                                   station's mall seller session (the
//                                   cookies of its mall sign-in), and the
//                                   account must be the session's: a station
//                                   writes only into its own folder. "lxdz"
//                                   is no station's (accounts can't take
//                                   that name).
// Folder names are account names (letters, digits, "_") and picture names
// digits + ".jpg", so no name can reach outside the site's folder.
#include <httplib.h>

#include <filesystem>
#include <string>

#include "accounts.h"
#include "cloud_context.h"
#include "data/atomic_file.h"
#include "data/relay_client.h"
#include "mall_goods_service.h"
#include "mall_store.h"
#include "picture_upload.h"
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

// The shared product pictures' folder, or a station's.
bool isPictureFolder(const std::string& folder) {
  return folder == "lxdz" || isValidAccountName(folder);
}

}  // namespace

bool isPictureName(const std::string& name) {
  static const std::string kSuffix = ".jpg";
  if (name.size() <= kSuffix.size() || name.size() > 20 + kSuffix.size()) return false;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  return isDigits(std::string_view(name).substr(0, name.size() - kSuffix.size()));
}

void registerStaffSiteService(httplib::Server& server, CloudContext& ctx, bool withUpload) {
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    static const std::string page =
        htmlPage("配送员登录 - 奶站商城", kFrontBody,
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    res.set_content(page, kHtmlType);
  });

  server.Get(
      R"(/uploads/([^/]+)/([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const std::string folder = req.matches[1];
        const std::string name = req.matches[2];
        if (!isPictureFolder(folder) || !isPictureName(name)) {
          res.status = 400;
          res.set_content("bad picture name\n", kPlainType);
          return;
        }
        const std::string& dir = ctx.config().staffSiteDir;
        const std::filesystem::path path = std::filesystem::path(dir) / "uploads" / folder / name;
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

  if (!withUpload) return;
  auto stores = std::make_shared<MallStores>(ctx);
  takeRawUploads(server, {"/upload.php"});
  server.Post("/upload.php", [&ctx, stores](const httplib::Request& req, httplib::Response& res,
                                            const httplib::ContentReader& reader) {
    const int shop = requestSessionShop(*stores, req);
    const std::string account = shop ? stores->sellers.shopSeller(shop) : std::string();
    if (account.empty()) {
      answer(res, "请先登录商城", 403, kPlainType);
      return;
    }
    if (req.get_param_value("shop") != account || !isValidAccountName(account)) {
      answer(res, "只能上传本站的图片", 403, kPlainType);
      return;
    }
    if (ctx.config().staffSiteDir.empty()) {
      answer(res, "图片库没有设置", 503, kPlainType);
      return;
    }
    receivePicture(
        req, res, reader,
        [&](const std::string& name, std::string* refusal) -> std::optional<std::filesystem::path> {
          if (!isPictureName(name)) {
            *refusal = "图片名称有误";
            return std::nullopt;
          }
          return std::filesystem::path(ctx.config().staffSiteDir) / "uploads" / account / name;
        });
  });
}
