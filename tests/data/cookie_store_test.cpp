/*
 * These tests cover three things. cookieExpiryText formats a date with its weekday, or returns ""
 * for an impossible date. setSystemCookies splits a header into one host-only cookie and one
 * domain cookie per name. CookieStore matches cookies by host, replaces them by name, domain and
 * path, and drops them when they expire.
 */
#include "data/cookie_store.h"

#include <gtest/gtest.h>

namespace {

TEST(CookieExpiry, WrittenAsTheOldStoresWantIt) {
  EXPECT_EQ(cookieExpiryText(2088, 8, 8, 8, 0, 0), "Sun, 8-Aug-2088 08:00:00 GMT");
  EXPECT_EQ(cookieExpiryText(2024, 2, 29, 13, 5, 9), "Thu, 29-Feb-2024 13:05:09 GMT");
  EXPECT_EQ(cookieExpiryText(2023, 12, 31, 23, 59, 59), "Sun, 31-Dec-2023 23:59:59 GMT");
  // February 30 does not exist, so the result is empty.
  EXPECT_EQ(cookieExpiryText(2023, 2, 30, 0, 0, 0), "");
}

TEST(SetSystemCookies, StoresEachCookieForTheHostAndItsDomain) {
  CookieStore store;
  // "junk" has no "=" and is dropped. Two cookies times two entries each gives four. The port,
  // path and query play no part.
  setSystemCookies(store, "https://www.shop.example.com:8443/a/b?x=1", " sid = abc ; t=a=b;junk");
  auto all = store.all();
  ASSERT_EQ(all.size(), 4u);
  // name before the first "=", value after the last one, both trimmed
  EXPECT_EQ(all[0].name, "sid");
  EXPECT_EQ(all[0].value, "abc");
  EXPECT_TRUE(all[0].hostOnly);
  EXPECT_EQ(all[0].domain, "www.shop.example.com");
  EXPECT_EQ(all[0].path, "/");
  // Without an expires attribute, a cookie gets this far-off default expiry.
  EXPECT_EQ(all[0].expires, "Sun, 8-Aug-2088 08:00:00 GMT");
  EXPECT_EQ(all[1].name, "sid");
  EXPECT_FALSE(all[1].hostOnly);
  EXPECT_EQ(all[1].domain, "example.com");
  EXPECT_EQ(all[2].name, "t");
  EXPECT_EQ(all[2].value, "b");

  EXPECT_EQ(store.cookiesFor("www.shop.example.com"), "sid=abc; t=b");
  EXPECT_EQ(store.cookiesFor("img.example.com"), "sid=abc; t=b");
  EXPECT_EQ(store.cookiesFor("example.com"), "sid=abc; t=b");
  // A domain matches only at a dot boundary, so notexample.com is not under example.com.
  EXPECT_EQ(store.cookiesFor("notexample.com"), "");
  EXPECT_EQ(store.cookiesFor("example.org"), "");
}

TEST(CookieStore, HostOnlyDomainReplaceAndExpiry) {
  CookieStore store;
  store.set("http://a.example.com/", "k=1; path=/");
  EXPECT_EQ(store.cookiesFor("a.example.com"), "k=1");
  EXPECT_EQ(store.cookiesFor("b.a.example.com"), "");  // host-only

  store.set("http://a.example.com/", "k=2; path=/");  // same name, domain, path: replaced
  EXPECT_EQ(store.all().size(), 1u);
  // cookiesFor also accepts a whole URL; the port and path are ignored.
  EXPECT_EQ(store.cookiesFor("http://a.example.com:81/x"), "k=2");

  store.set("http://a.example.com/", "d=1; domain=.example.com");
  EXPECT_EQ(store.cookiesFor("b.example.com"), "d=1");

  // A domain that does not cover the setting host is not stored.
  store.set("http://a.example.com/", "e=1; domain=other.com");  // not the host's domain
  EXPECT_EQ(store.cookiesFor("other.com"), "");

  // An expiry in the past removes k and leaves the domain cookie d.
  store.set("http://a.example.com/", "k=0; expires=Thu, 01-Jan-1970 00:00:01 GMT; path=/");
  EXPECT_EQ(store.cookiesFor("a.example.com"), "d=1");

  store.clear();
  EXPECT_TRUE(store.all().empty());
}

}  // namespace
