// What the services answer with, shared by all of them: content types,
// answers that are never cached, whole HTML pages, and the random values
// that become session ids, codes and tokens.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace httplib {
struct Response;
}

inline constexpr const char* kHtmlType = "text/html; charset=utf-8";
inline constexpr const char* kPlainType = "text/plain; charset=utf-8";

// Answers the body with the status and type, marked "Cache-Control:
// no-store": these answers belong to one caller's session or moment.
void answer(httplib::Response& res, const std::string& body, int status = 200,
            const char* type = kHtmlType);

// A whole UTF-8 HTML page: the title, extra head lines (each ending in a
// line break) and the body's content.
std::string htmlPage(const std::string& title, const std::string& body,
                     const std::string& head = {});

// Random bytes from the system's source, as lower-case hexadecimal text.
// Nothing when the source fails: a caller answers an error rather than hand
// out a value someone could guess.
std::optional<std::string> randomHex(std::size_t bytes);
// Letters and digits, without modulo bias; nothing when the source fails.
std::optional<std::string> randomAlnum(std::size_t length);
