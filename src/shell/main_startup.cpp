/*
 * Start-up helpers for the main window. They build a greeting followed by the account service's
 * notice, and read the public IP address and place from an address-lookup site in two fetches.
 * They also name the operating system with an x64 or x86 tag.
 */
#include "shell/main_startup.h"

#include <QString>
#include <QSysInfo>

#include "data/deployment.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/text.h"
#include "station/account_client.h"

std::string noticeText(AccountClient& account) {
  JsonReader json;
  std::string text = "欢迎使用澜汐禾岚！";
  // The notice text is added only when the reply parses.
  if (json.parse(account.call("notice"))) text += json.getText("msg[0].content");
  return text;
}

PublicAddress publicAddress(HttpAccess& http, const Deployment& deployment) {
  auto get = [&](const std::string& url) {
    HttpRequest req;
    req.url = url;
    return text::utf8ToLocal(http.fetchWithStatus(req));
  };
  const std::string base = deployment.ipLookupBase;
  const std::string front = get(base + "/");
  std::string inner =
      text::textBetween(front, "<iframe src=#引号", "#引号 rel=#引号nofollow#引号 width");
  // With no iframe address, both fields come back empty.
  if (inner.empty()) return {};
  if (inner.rfind("http://", 0) != 0 && inner.rfind("https://", 0) != 0) {
    // A relative address is joined to the base, adding "/" only when missing: "ip.html" becomes
    // base + "/ip.html".
    inner = base + (inner.front() == '/' ? "" : "/") + inner;
  }
  const std::string page = get(inner);
  return {text::textBetween(page, "您的IP地址是：", "</title>"),
          text::textBetween(page, "来自：", "\r\n</p>")};
}

std::string operatingSystemName() {
  const QString arch = QSysInfo::currentCpuArchitecture();
  // Any architecture containing "64", such as "x86_64" or "arm64", counts as x64.
  const bool is64 = arch.contains("64");
  return QSysInfo::prettyProductName().toStdString() + (is64 ? " x64" : " x86");
}
