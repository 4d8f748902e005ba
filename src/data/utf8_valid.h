// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF), checked where they lie: a large reply that is
// valid, as the services send it, is used as it is, without the copy and
// replacement that text::utf8ToLocal makes of it.
#pragma once

#include <string_view>

namespace text {

bool isValidUtf8(std::string_view bytes);

}  // namespace text
