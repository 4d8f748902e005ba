// The header and cookie handling of HttpAccess and the program's cookie
// store: every piece of it reads what a server sent.
//
// Input: up to five parts separated by a zero byte, used as a header block,
// a header name, a cookie text given by the caller, a cookie line for the
// store and a host or address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/cookie_store.h"
#include "data/http_access.h"
#include "data/text.h"
#include "fuzz_check.h"

namespace {

bool validUtf8(std::string_view s) { return text::fromCodePoints(text::toCodePoints(s)) == s; }

std::vector<std::string> parts(std::string_view input, std::size_t n) {
  std::vector<std::string> out;
  while (out.size() + 1 < n) {
    const std::size_t zero = input.find('\0');
    if (zero == std::string_view::npos) break;
    out.emplace_back(input.substr(0, zero));
    input.remove_prefix(zero + 1);
  }
  out.emplace_back(input);
  out.resize(n);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> p =
      parts(std::string_view(reinterpret_cast<const char*>(data), size), 5);
  const std::string& headers = p[0];
  const std::string& name = p[1];
  const std::string& given = p[2];
  const std::string& cookieLine = p[3];
  const std::string& address = p[4];

  // Recasing the names twice changes nothing more.
  const std::string normalised = HttpAccess::normaliseHeaderNames(headers);
  FUZZ_CHECK(HttpAccess::normaliseHeaderNames(normalised) == normalised);

  const std::string firstLine = headers.substr(0, headers.find('\n'));
  const int status = HttpAccess::statusCodeOf(firstLine);
  FUZZ_CHECK(status >= -99 && status <= 999);

  (void)HttpAccess::headerValue(headers, name);

  // Cookies a server returned, merged with the caller's: "a=1; b=2", no
  // blanks inside, no deleted cookie, none twice.
  const std::string returned = HttpAccess::cookiesFromHeaders(headers);
  const std::string merged = HttpAccess::mergeCookies(given, returned);
  FUZZ_CHECK(merged.find('\t') == std::string::npos);
  std::vector<std::string> seen;
  for (const std::string& c : text::splitKeepEmpty(merged, "; ")) {
    if (merged.empty()) break;
    FUZZ_CHECK(!c.empty());
    FUZZ_CHECK(c.find(' ') == std::string::npos);
    FUZZ_CHECK(c.size() < 8 || c.substr(c.size() - 8) != "=deleted");
    for (const std::string& s : seen) FUZZ_CHECK(s != c);
    seen.push_back(c);
  }

  // A page's bytes become valid UTF-8 whatever charset it names.
  FUZZ_CHECK(validUtf8(HttpAccess::convertByMetaCharset(headers)));

  // The cookie store: a stored cookie always has a name and a host, and the
  // text sent for a host names each cookie once.
  CookieStore store;
  store.set(address, cookieLine);
  setSystemCookies(store, address, given);
  for (const CookieStore::Cookie& c : store.all()) {
    FUZZ_CHECK(!c.name.empty());
    FUZZ_CHECK(!c.domain.empty());
  }
  const std::string sent = store.cookiesFor(address);
  std::vector<std::string> names;
  for (const std::string& c : text::splitNonEmpty(sent, "; ")) {
    const std::string n = c.substr(0, c.find('='));
    for (const std::string& s : names) FUZZ_CHECK(s != n);
    names.push_back(n);
  }
  return 0;
}
