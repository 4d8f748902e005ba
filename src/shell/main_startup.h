// The main window's own start-up work that is not a window: the notice, the
// public address and the system's name.
#pragma once

#include <string>

class AccountClient;
class HttpAccess;
struct Deployment;

// "欢迎使用澜汐禾岚！" followed by the plain text of the notice's
// "msg[0].content"; only the greeting when the notice can't be had.
std::string noticeText(AccountClient& account);

struct PublicAddress {
  std::string ip;
  std::string place;
};
// The address-lookup site's front page names an inner page in its iframe;
// that page tells the address ("您的IP地址是：" … "</title>") and the place
// ("来自：" … CR LF "</p>").
PublicAddress publicAddress(HttpAccess& http, const Deployment& deployment);

// The system's product name, edition and x64/x86 ("Debian GNU/Linux 12
// (bookworm) x64").
std::string operatingSystemName();
