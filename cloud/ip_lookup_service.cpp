// Public IP-location pages, under "/ip" (the deployment's ip_lookup_base),
// so they don't clash with the staff site's front page at "/".
//
//   GET /ip/  (or /ip)   front page: the lookup sits in an iframe,
//                        <iframe src="<inner page>" rel="nofollow" width=...
//   GET /ip/inner        <title>您的IP地址是：<address></title> and a paragraph
//                        "... 来自：<place>" CR LF "</p>"
//   GET /ip/where        "所在地理位置：<code><place></code></p><p>GeoIP: ..."
//   GET /ip/service/getIpInfo2.php?ip=myip
//        JSON: {"code":0,"data":{"ip","country","region","city","isp",...}}
//
// The address is the caller's as seen here; the place comes from the [cloud]
// settings ip_country, ip_region, ip_city and ip_isp, since a machine on
// loopback has no place of its own.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>

#include "cloud_context.h"
#include "replies.h"
#include "services.h"

namespace {

std::string place(const CloudConfig& c) { return c.ipRegion + c.ipCity + " " + c.ipIsp; }

// Where the client reached us, so the inner page's address works from it.
std::string baseOf(const httplib::Request& req, const CloudContext& ctx) {
  const std::string host = req.get_header_value("Host");
  if (host.empty() || host.find_first_of(" \"'<>\r\n") != std::string::npos) {
    return ctx.config().deployment.ipLookupBase;
  }
  return "http://" + host + "/ip";
}

}  // namespace

void registerIpLookupService(httplib::Server& server, CloudContext& ctx) {
  server.Get(R"(/ip/?)", [&ctx](const httplib::Request& req, httplib::Response& res) {
    answer(res, htmlPage("IP地址查询",
                         "<h1>IP地址查询</h1>\n<p>您的IP地址和所在地：</p>\n<iframe src=\"" +
                             baseOf(req, ctx) +
                             "/inner\" rel=\"nofollow\" width=\"100%\" height=\"60\" "
                             "frameborder=\"0\" scrolling=\"no\"></iframe>\n"));
  });

  server.Get("/ip/inner", [&ctx](const httplib::Request& req, httplib::Response& res) {
    // Lines end in CR LF here, as the place ends in one before "</p>".
    answer(res, "<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>您的IP地址是：" +
                    req.remote_addr +
                    "</title>\r\n</head>\r\n<body style=\"margin:0px\">\r\n"
                    "<p align=\"center\">您的IP是：[" +
                    req.remote_addr + "] 来自：" + place(ctx.config()) +
                    "\r\n</p>\r\n</body>\r\n</html>\r\n");
  });

  server.Get("/ip/where", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const CloudConfig& c = ctx.config();
    answer(res, htmlPage("我的IP", "<p>您的IP：<code>" + req.remote_addr +
                                       "</code></p><p>所在地理位置：<code>" + place(c) +
                                       "</code></p><p>GeoIP: " + c.ipCity + ", " + c.ipRegion +
                                       ", " + c.ipCountry + "</p>\n"));
  });

  server.Get(
      "/ip/service/getIpInfo2.php", [&ctx](const httplib::Request& req, httplib::Response& res) {
        const CloudConfig& c = ctx.config();
        std::string ip = req.get_param_value("ip");
        if (ip.empty() || ip == "myip") ip = req.remote_addr;
        nlohmann::json data = {
            {"ip", ip},         {"country", c.ipCountry}, {"area", ""},    {"region", c.ipRegion},
            {"city", c.ipCity}, {"county", ""},           {"isp", c.ipIsp}};
        nlohmann::json reply = {{"code", 0}, {"data", data}};
        answer(res, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), 200,
               "application/json; charset=utf-8");
      });
}
