/*
 * Holds cookies in memory and builds the Cookie value for a host. set parses one Set-Cookie style
 * line, takes the host with hostOf, refuses a domain attribute that does not cover it and replaces
 * any cookie of the same name, domain and path. cookiesFor picks the unexpired matches and sends
 * each name once, most specific first. One mutex guards the list for every member.
 */
#include "data/cookie_store.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "data/text.h"

namespace {

// Host of an address: no scheme, user, port, path, query or fragment; lower
// case. A bare host is taken as it is.
std::string hostOf(std::string_view address) {
  std::string_view s = address;
  if (std::size_t scheme = s.find("://"); scheme != std::string_view::npos) {
    s.remove_prefix(scheme + 3);
  }
  s = s.substr(0, s.find_first_of("/?#"));
  if (std::size_t at = s.rfind('@'); at != std::string_view::npos) s.remove_prefix(at + 1);
  if (!s.empty() && s.front() == '[') {
    s = s.substr(0, s.find(']') + 1);
  } else if (std::size_t colon = s.rfind(':'); colon != std::string_view::npos) {
    s = s.substr(0, colon);
  }
  return text::toLowerAscii(s);
}

// Besides an exact match, the domain must be a suffix that follows a dot: "a.shop.test" matches
// "shop.test", but "xshop.test" does not.
bool domainMatches(const std::string& host, const CookieStore::Cookie& c) {
  if (host == c.domain) return true;
  if (c.hostOnly || host.size() <= c.domain.size()) return false;
  return host.compare(host.size() - c.domain.size(), c.domain.size(), c.domain) == 0 &&
         host[host.size() - c.domain.size() - 1] == '.';
}

// An expiry date that has passed; a date that does not parse never expires.
bool expired(const std::string& expires) {
  if (expires.empty()) return false;
  // curl_getdate gives -1 for text it can't read; the time compared against is the system's, not a
  // Clock's.
  time_t when = curl_getdate(expires.c_str(), nullptr);
  return when != -1 && when < std::time(nullptr);
}

}  // namespace

void CookieStore::set(std::string_view address, std::string_view cookieLine) {
  std::vector<std::string> parts = text::splitNonEmpty(cookieLine, ";");
  if (parts.empty()) return;
  Cookie c;
  std::string first = text::trim(parts[0]);
  // A first part without '=' becomes the name with an empty value, and an empty name drops the
  // whole line.
  std::size_t eq = first.find('=');
  c.name = text::trim(std::string_view(first).substr(0, eq));
  if (eq != std::string::npos) c.value = text::trim(std::string_view(first).substr(eq + 1));
  if (c.name.empty()) return;
  c.path = "/";
  std::string domain;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    std::string attr = text::trim(parts[i]);
    std::size_t aeq = attr.find('=');
    // Only expires, path and domain are used, their names matched case-insensitively; leading dots
    // of domain are dropped, so ".shop.test" and "shop.test" are the same.
    std::string key = text::toLowerAscii(text::trim(std::string_view(attr).substr(0, aeq)));
    std::string value = aeq == std::string::npos
                            ? std::string()
                            : text::trim(std::string_view(attr).substr(aeq + 1));
    if (key == "expires") {
      c.expires = value;
    } else if (key == "path" && !value.empty()) {
      c.path = value;
    } else if (key == "domain") {
      while (!value.empty() && value.front() == '.') value.erase(0, 1);
      domain = text::toLowerAscii(value);
    }
  }
  const std::string host = hostOf(address);
  if (host.empty()) return;
  c.hostOnly = domain.empty();
  c.domain = c.hostOnly ? host : domain;
  // A host may only set cookies for itself or a domain above it.
  if (!c.hostOnly && !domainMatches(host, c)) return;

  std::lock_guard lock(mutex_);
  // The old cookie is erased before the expiry check, so a line that has already expired deletes
  // its stored twin and adds nothing.
  std::erase_if(cookies_, [&](const Cookie& old) {
    return old.name == c.name && old.domain == c.domain && old.path == c.path;
  });
  if (!expired(c.expires)) cookies_.push_back(std::move(c));
}

std::string CookieStore::cookiesFor(std::string_view hostOrAddress) const {
  const std::string host = hostOf(hostOrAddress);
  std::vector<Cookie> matching;
  {
    std::lock_guard lock(mutex_);
    for (const Cookie& c : cookies_) {
      if (domainMatches(host, c) && !expired(c.expires)) matching.push_back(c);
    }
  }
  // The most specific cookie of a name wins: host-only first, then the
  // longer domain. The same name is sent once.
  std::stable_sort(matching.begin(), matching.end(), [](const Cookie& a, const Cookie& b) {
    if (a.hostOnly != b.hostOnly) return a.hostOnly;
    return a.domain.size() > b.domain.size();
  });
  std::string out;
  std::vector<std::string> sent;
  // The stable sort keeps store order among equal ranks, so of two same-named cookies that rank
  // alike, the earlier stored one is sent.
  for (const Cookie& c : matching) {
    if (std::find(sent.begin(), sent.end(), c.name) != sent.end()) continue;
    sent.push_back(c.name);
    if (!out.empty()) out += "; ";
    out += c.name + "=" + c.value;
  }
  return out;
}

std::vector<CookieStore::Cookie> CookieStore::all() const {
  std::lock_guard lock(mutex_);
  return cookies_;
}

void CookieStore::clear() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
}

void setSystemCookies(CookieStore& store, std::string_view address, std::string_view cookieText,
                      std::string_view expiry) {
  const std::string host = hostOf(address);
  if (host.empty()) return;
  // The domain form covers the host's siblings: the last two labels.
  std::string domain = host;
  // "a.b.shop.test" gives "shop.test"; a host with fewer than two dots stays whole.
  if (std::size_t last = host.rfind('.'); last != std::string::npos && last > 0) {
    std::size_t before = host.rfind('.', last - 1);
    if (before != std::string::npos) domain = host.substr(before + 1);
  }
  const std::string url = "http://" + host;
  for (const std::string& piece : text::splitNonEmpty(cookieText, ";")) {
    std::size_t firstEq = piece.find('=');
    if (firstEq == std::string::npos) continue;
    std::string name = text::trim(std::string_view(piece).substr(0, firstEq));
    // The name ends at the first '=' and the value starts after the last: "k=a=b" stores k with
    // value b.
    std::string value = text::trim(std::string_view(piece).substr(piece.rfind('=') + 1));
    if (name.empty()) continue;
    std::string data = name + "=" + value + "; expires=" + std::string(expiry) + "; path=/";
    // When the host has just two labels, both lines share name, domain and path, so the second
    // replaces the first and one domain cookie remains.
    store.set(url, data);
    store.set(url, data + "; domain=." + domain);
  }
}

std::string cookieExpiryText(int year, int month, int day, int hour, int minute, int second) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  using namespace std::chrono;
  year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                      std::chrono::day(static_cast<unsigned>(day))};
  // An impossible date gives empty text; hour, minute and second are written unchecked, with no
  // zone conversion.
  if (!date.ok()) return {};
  unsigned weekday = std::chrono::weekday(sys_days(date)).c_encoding();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %d-%s-%04d %02d:%02d:%02d GMT", kDays[weekday], day,
                kMonths[month - 1], year, hour, minute, second);
  return buf;
}
