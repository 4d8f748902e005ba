#include "replies.h"

#include <httplib.h>
#include <openssl/rand.h>

#include "data/text.h"

void answer(httplib::Response& res, const std::string& body, int status, const char* type) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  // Browsers take the type as given: a text answer is never read as a page.
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(body, type);
}

std::string htmlPage(const std::string& title, const std::string& body, const std::string& head) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n" + head + "<title>" + title +
         "</title>\n</head>\n<body>\n" + body + "</body>\n</html>\n";
}

std::optional<std::string> randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    return std::nullopt;
  }
  return text::toLowerAscii(text::toHex(raw));
}

std::optional<std::string> randomAlnum(std::size_t length) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  while (out.size() < length) {
    unsigned char b[32];
    if (RAND_bytes(b, sizeof b) != 1) return std::nullopt;
    // 248 = 4 * 62: bytes above it are dropped so every character is as likely.
    for (unsigned char c : b) {
      if (c < 248 && out.size() < length) out.push_back(kChars[c % 62]);
    }
  }
  return out;
}
