// QR pictures: a well-formed PNG of the expected size whose code reads back
// as the text (read with zbarimg, which the install script provides).
#include "qr_png.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

std::uint32_t be32(const std::string& s, std::size_t at) {
  return (std::uint32_t(static_cast<unsigned char>(s[at])) << 24) |
         (std::uint32_t(static_cast<unsigned char>(s[at + 1])) << 16) |
         (std::uint32_t(static_cast<unsigned char>(s[at + 2])) << 8) |
         std::uint32_t(static_cast<unsigned char>(s[at + 3]));
}

struct Png {
  std::string error;  // empty when well formed
  std::uint32_t width = 0, height = 0;
  int depth = 0, colourType = 0;
  std::string pixels;  // inflated scan lines, filter bytes included
};

// Walks the chunks, checks every CRC and inflates the image data.
Png parsePng(const std::string& png) {
  Png out;
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
    out.error = "no PNG signature";
    return out;
  }
  std::string idat;
  bool ended = false;
  for (std::size_t at = 8; at < png.size() && !ended;) {
    if (at + 12 > png.size()) return out.error = "chunk cut short", out;
    std::uint32_t len = be32(png, at);
    if (at + 12 + len > png.size()) return out.error = "chunk data cut short", out;
    std::string type = png.substr(at + 4, 4);
    std::string data = png.substr(at + 8, len);
    std::string typed = type + data;
    if (crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size()) !=
        be32(png, at + 8 + len)) {
      return out.error = "bad CRC in " + type, out;
    }
    if (type == "IHDR") {
      out.width = be32(data, 0);
      out.height = be32(data, 4);
      out.depth = data[8];
      out.colourType = data[9];
    } else if (type == "IDAT") {
      idat += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + len;
  }
  if (!ended) return out.error = "no IEND", out;
  uLongf size = (out.width * out.depth + 7) / 8 * out.height + out.height;
  out.pixels.resize(size);
  if (uncompress(reinterpret_cast<Bytef*>(out.pixels.data()), &size,
                 reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
      size != out.pixels.size()) {
    out.error = "image data does not inflate to the picture's size";
  }
  return out;
}

// The text zbarimg reads from the picture, or an error note.
std::string readBack(const std::string& png) {
  TempDir dir;
  auto file = dir / "qr.png";
  writeFileBytes(file, png);
  // stderr is dropped: zbarimg chatters there about D-Bus.
  std::string cmd = "zbarimg --quiet --raw '" + file.string() + "' 2>/dev/null";
  FILE* pipe = ::popen(cmd.c_str(), "r");
  if (!pipe) return "<cannot run zbarimg>";
  std::string out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  ::pclose(pipe);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool haveZbarimg() { return std::system("command -v zbarimg >/dev/null 2>&1") == 0; }

TEST(QrPng, IsAWellFormedPictureThatReadsBackAsTheText) {
  ASSERT_TRUE(haveZbarimg()) << "zbarimg is missing: run scripts/install-deps.sh (zbar-tools)";
  struct Case {
    std::string text;
    int moduleSize;
  } cases[] = {
      {"http://127.0.0.1:18980/connect/confirm?uuid=0a1B2c3D4e5F6g7H", 6},
      {"http://127.0.0.1/shop_mobile/login/reg?milkstation=5*milkstaff=1", 3},
      {"城东奶站 送奶员扫码", 4},
      {std::string(600, 'x'), 2},  // a large version
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const std::string png = qrPng(c.text, c.moduleSize);
    Png p = parsePng(png);
    ASSERT_EQ(p.error, "");
    const int modules = qrModuleCount(c.text);
    ASSERT_GT(modules, 21 + 8 - 1);  // version 1 and the quiet zone at least
    EXPECT_EQ(p.width, std::uint32_t(modules * c.moduleSize));
    EXPECT_EQ(p.height, p.width);
    EXPECT_EQ(p.depth, 1);
    EXPECT_EQ(p.colourType, 0);
    // The first scan line lies in the quiet zone: all white.
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const auto byte = static_cast<unsigned char>(p.pixels[1 + x / 8]);
      ASSERT_TRUE(byte & (0x80 >> (x % 8))) << "dark pixel at x=" << x;
    }
    EXPECT_EQ(readBack(png), c.text);
  }
}

TEST(QrPng, OutOfRangeModuleSizesAndUnencodableTexts) {
  const std::string text = "module size";
  const int modules = qrModuleCount(text);
  EXPECT_EQ(parsePng(qrPng(text, 0)).width, std::uint32_t(modules));  // at least one pixel
  EXPECT_EQ(parsePng(qrPng(text, -5)).width, std::uint32_t(modules));
  // Longer than the largest QR code holds, and nothing at all.
  EXPECT_EQ(qrPng(std::string(3000, 'x')), "");
  EXPECT_EQ(qrModuleCount(std::string(3000, 'x')), 0);
  EXPECT_EQ(qrPng(""), "");
}

}  // namespace
