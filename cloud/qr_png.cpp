#include "qr_png.h"

#include <qrencode.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int kQuietZone = 4;  // modules of white around the code, as readers expect
constexpr int kMaxModuleSize = 64;

struct QrFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using QrPtr = std::unique_ptr<QRcode, QrFree>;

QrPtr encode(const std::string& text) {
  if (text.empty()) return nullptr;
  // 8-bit mode keeps the bytes as they are: readers take them as UTF-8.
  return QrPtr(QRcode_encodeData(static_cast<int>(text.size()),
                                 reinterpret_cast<const unsigned char*>(text.data()), 0,
                                 QR_ECLEVEL_M));
}

void putU32(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// One PNG chunk: length, type, data, CRC of type and data.
void putChunk(std::string& out, const char* type, const std::string& data) {
  putU32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  out += typed;
  putU32(out, static_cast<std::uint32_t>(
                  crc32(0L, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

}  // namespace

int qrModuleCount(const std::string& text) {
  QrPtr code = encode(text);
  return code ? code->width + 2 * kQuietZone : 0;
}

std::string qrPng(const std::string& text, int moduleSize) {
  QrPtr code = encode(text);
  if (!code) return {};
  if (moduleSize < 1) moduleSize = 1;
  if (moduleSize > kMaxModuleSize) moduleSize = kMaxModuleSize;
  const int modules = code->width + 2 * kQuietZone;
  const int side = modules * moduleSize;
  const std::size_t rowBytes = (static_cast<std::size_t>(side) + 7) / 8;

  // 1-bit greyscale: a set bit is white. Every scan line starts with filter
  // type 0 (none); lines of one module row are identical.
  std::string raw;
  raw.reserve((rowBytes + 1) * side);
  std::vector<unsigned char> line(rowBytes);
  for (int my = 0; my < modules; ++my) {
    std::fill(line.begin(), line.end(), 0xFF);
    for (int mx = 0; mx < modules; ++mx) {
      int qx = mx - kQuietZone, qy = my - kQuietZone;
      bool dark = qx >= 0 && qy >= 0 && qx < code->width && qy < code->width &&
                  (code->data[qy * code->width + qx] & 1);
      if (!dark) continue;
      for (int px = mx * moduleSize; px < (mx + 1) * moduleSize; ++px) {
        line[px / 8] &= static_cast<unsigned char>(~(0x80u >> (px % 8)));
      }
    }
    for (int i = 0; i < moduleSize; ++i) {
      raw.push_back('\0');
      raw.append(reinterpret_cast<const char*>(line.data()), line.size());
    }
  }

  uLongf packedSize = compressBound(raw.size());
  std::string packed(packedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);

  std::string header;
  putU32(header, static_cast<std::uint32_t>(side));
  putU32(header, static_cast<std::uint32_t>(side));
  // Bit depth 1, greyscale, deflate, adaptive filtering, no interlace.
  header += std::string("\x01\x00\x00\x00\x00", 5);

  std::string png("\x89PNG\r\n\x1a\n", 8);
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return png;
}
