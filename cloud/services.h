// The services station-cloud stands in for, one file each.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}
class CloudContext;
struct StationIdentity;

// Data relay "/rc4.php": deciphers one command and runs it on the database.
void registerRelayService(httplib::Server& server, CloudContext& ctx);
// The relay's work for one "data=" value of a station (nothing: the legacy
// relay's shared user): the reply body.
std::string runRelayRequest(CloudContext& ctx, const std::string& hexData,
                            const StationIdentity* station);
// The body of a read reply: rows joined by "<br>", fields by "*&*", each
// value escaped so that it forms no separator with its neighbours and the
// body never starts with the failure prefix "错误：" (rules in
// relay_service.cpp).
std::string relayRowsReply(const std::vector<std::vector<std::optional<std::string>>>& rows);
// One value of such a reply: fieldBefore/fieldAfter tell whether a field
// separator precedes/follows it, replyStart that it opens the body.
std::string escapeRelayValue(const std::string& value, bool fieldBefore, bool fieldAfter,
                             bool replyStart);

// Account service "/api.php": version, sign-in, WeChat sign-in, notice.
void registerAccountService(httplib::Server& server, CloudContext& ctx);

// WeChat open platform's QR sign-in pages and long poll, the mall's
// "/loginyz.php", and "/admin/wx/confirm" standing for a phone's scan.
void registerWxOpenService(httplib::Server& server, CloudContext& ctx);
// Ends the long polls now, for a server that is stopping (it waits for its
// handlers). One atomic store: safe in a signal handler.
void stopWxOpenWaits();

// Download service "/download/<name>" (HTTPS listener): the update packages
// of the download folder and, beside each, "<name>.sha256" and "<name>.sig"
// (the vendor's Ed25519 signature).
void registerDownloadService(httplib::Server& server, CloudContext& ctx);
// A name the download service serves: letters, digits, ".", "-" and "_",
// not starting with "." (so no paths, no "..", no hidden files).
bool isDownloadName(const std::string& name);

// Mall seller interface "/seller_api/" (sign-in, shop id, staff ids, staff
// registration, goods), the picture upload "/upload.php", the picture store
// "/public/uploads/images/", the goods page "/shop/goods/detail/id/" and the
// admin actions "/admin/shop/approve", "/admin/mall/expire" and
// "/admin/mall/member".
void registerMallService(httplib::Server& server, CloudContext& ctx);

// Staff site: its front page "/", the pictures "/uploads/<folder>/<id>.jpg"
// of [cloud] staff_site_dir ("lxdz" the shared product pictures, else a
// station's own) and, on a listener of its own (withUpload), the stations'
// picture upload "/upload.php?shop=<account>". The mall has an upload of
// the same path, so the two never share a listener.
void registerStaffSiteService(httplib::Server& server, CloudContext& ctx, bool withUpload);
// A picture name the staff site serves: digits + ".jpg".
bool isPictureName(const std::string& name);

// IP-location pages and JSON service under "/ip".
void registerIpLookupService(httplib::Server& server, CloudContext& ctx);

// Administrative-area service "/area/get?fid=": the divisions below one
// (cloud/area_service.cpp).
void registerAreaService(httplib::Server& server, CloudContext& ctx);

// QR-image service "/ewm/". On a stock httplib server it serves only texts
// without "?"; makeQrImageServer gives the listener of its own that takes
// any text ([cloud] qr_port).
void registerQrImageService(httplib::Server& server);
std::unique_ptr<httplib::Server> makeQrImageServer();

// GET /health of the main listener (health_service.cpp).
void registerHealthService(httplib::Server& server, CloudContext& ctx);
// Whether the Galera node is ready for writes (wsrep_ready=ON, Synced, in the
// primary component), in *healthy; what it said, for the check's answer.
struct MysqlParams;
std::string galeraNodeHealth(const MysqlParams& node, bool* healthy);
