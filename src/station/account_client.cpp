/*
 * Builds and sends signed account-service requests. call() asks body() for the escaped form with
 * the application id and signature, converts it to GBK and posts it through the shared HTTP
 * access, returning the reply text.
 */
#include "station/account_client.h"

#include "data/http_access.h"
#include "data/text.h"

AccountClient::AccountClient(HttpAccess& http, const Deployment& deployment, const Clock& clock)
    : http_(http), deployment_(deployment), clock_(clock) {}

std::string formValue(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '&':
        out += "%26";
        break;
      case '=':
        out += "%3D";
        break;
      case '+':
        out += "%2B";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string AccountClient::signature(std::string_view action) const {
  // A signing period of zero or less falls back to 100 seconds.
  long long period = deployment_.signPeriod > 0 ? deployment_.signPeriod : 100;
  long long now = clock_.unixSeconds();
  // Rounds down to a multiple of the period even for negative times: now -5, period 100 gives (-5
  // % 100 + 100) % 100 = 95, so t = -100.
  long long t = now - ((now % period) + period) % period;
  return text::md5Hex(std::string(action) + deployment_.signSecret + std::to_string(t));
}

std::string AccountClient::body(
    std::string_view action, const std::vector<std::pair<std::string, std::string>>& fields) const {
  std::string out;
  for (const auto& [k, v] : fields) {
    if (!out.empty()) out += "&";
    out += k + "=" + formValue(v);
  }
  // The application id always follows the fields; with no fields the body starts with it.
  out += (out.empty() ? "appid=" : "&appid=") + deployment_.appId;
  out += "&sign=" + signature(action);
  return out;
}

std::string AccountClient::call(std::string_view action,
                                const std::vector<std::pair<std::string, std::string>>& fields) {
  HttpRequest req;
  req.url = deployment_.accountBase + "/api.php?action=" + std::string(action);
  req.method = HttpMethod::Post;
  req.bodyBytes = text::toGbk(body(action, fields));
  return http_.request(req);
}
