// The program's own cookie store, standing in for the system store that the
// Windows internet-file stack kept: setSystemCookies fills it, and
// HttpAccess::fetch sends the cookies whose domain matches the host.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CookieStore {
 public:
  struct Cookie {
    std::string name, value, domain, path, expires;
    bool hostOnly = true;  // no "domain=" attribute: only the exact host
  };

  // Stores one cookie in the "name=value; expires=...; path=/; domain=.x.y"
  // form for an address (its host is taken from it). Replaces a cookie of the
  // same name, domain and path.
  void set(std::string_view address, std::string_view cookieLine);
  // "a=1; b=2" for a host, empty when none match.
  std::string cookiesFor(std::string_view host) const;
  std::vector<Cookie> all() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;
};

// Hands each cookie of the text ("a=1; b=2") to the store for the address,
// twice: once for the host and once for the domain of its last two labels.
// expiry defaults to the far-future date written as the old stores wanted it.
void setSystemCookies(CookieStore& store, std::string_view address, std::string_view cookieText,
                      std::string_view expiry = "Sun, 8-Aug-2088 08:00:00 GMT");
// The expiry form "Sun, 8-Aug-2088 08:00:00 GMT" of a local date-time.
std::string cookieExpiryText(int year, int month, int day, int hour, int minute, int second);
