// RC4 stream cipher (the data relay's cipher), on OpenSSL's legacy provider.
#pragma once

#include <string>
#include <string_view>

// Enciphers (or deciphers: RC4 is symmetric) the bytes with the key bytes.
// Keys of any length from 1 to 256 bytes; an empty key gives empty output.
std::string rc4(std::string_view key, std::string_view data);
