// QR codes as PNG pictures, for the pages and image services station-cloud
// stands in for (the WeChat sign-in QR code, the "/ewm/" QR-image service).
#pragma once

#include <string>

// The text (its bytes, UTF-8 as in memory) as a QR code of error-correction
// level M in a black-on-white 1-bit greyscale PNG: each module is
// moduleSize x moduleSize pixels (at least 1) and the code has the standard
// quiet zone of four modules on every side. Empty when the text is too long
// for a QR code or cannot be encoded.
std::string qrPng(const std::string& text, int moduleSize = 6);

// Modules per side of the text's QR code, quiet zone included (so the
// picture is this times moduleSize pixels wide); 0 when it cannot be encoded.
// A service asked for a picture size picks the module size from it.
int qrModuleCount(const std::string& text);
