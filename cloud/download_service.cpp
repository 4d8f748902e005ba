// The download service "/download/<name>": the update packages that the
// account service's version answer points at. It runs on the HTTPS listener
// only, because the updater refuses anything it cannot verify, and beside
// every package it publishes "<name>.sha256" ("<hex>  <name>\n").
//
// The checksum is computed from the package as it is served. A file that is
// itself named "<name>.sha256" in the download folder wins over the computed
// one: that is how a publisher states the checksum of the build it signed
// off (and how the tests publish a checksum that does not match).
//
// "<name>.sig" is the vendor's Ed25519 signature of the package (base64
// text), made with the signing key named in the settings; the updater
// installs nothing without a good one. A "<name>.sig" file in the download
// folder likewise wins over the one made here.
#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "cloud_context.h"
#include "data/atomic_file.h"
#include "data/release_signature.h"
#include "data/text.h"
#include "services.h"

namespace {

constexpr std::string_view kChecksumSuffix = ".sha256";
constexpr std::string_view kSignatureSuffix = ".sig";

bool endsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The bytes of a regular file of the download folder.
std::optional<std::string> readPackage(const std::string& folder, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  return files::readWhole(path.string());
}

}  // namespace

bool isDownloadName(const std::string& name) {
  if (name.empty() || name.size() > 200 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

void registerDownloadService(httplib::Server& server, CloudContext& ctx) {
  server.Get(R"(/download/([^/]*))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const std::string& folder = ctx.config().downloadDir;
    res.status = 404;
    if (folder.empty() || !isDownloadName(name)) return;
    if (auto bytes = readPackage(folder, name)) {
      res.status = 200;
      const bool text = endsWith(name, kChecksumSuffix) || endsWith(name, kSignatureSuffix);
      res.set_content(*bytes, text ? "text/plain" : "application/octet-stream");
      return;
    }
    if (endsWith(name, kSignatureSuffix)) {
      const std::string package = name.substr(0, name.size() - kSignatureSuffix.size());
      const std::string& key = ctx.config().updateSigningKey;
      if (key.empty() || !isDownloadName(package)) return;
      if (auto bytes = readPackage(folder, package)) {
        if (auto signature = release::sign(key, *bytes)) {
          res.status = 200;
          res.set_content(*signature + "\n", "text/plain");
        } else {
          res.status = 500;
        }
      }
      return;
    }
    if (!endsWith(name, kChecksumSuffix)) return;
    const std::string package = name.substr(0, name.size() - kChecksumSuffix.size());
    if (!isDownloadName(package)) return;
    if (auto bytes = readPackage(folder, package)) {
      res.status = 200;
      res.set_content(text::sha256Hex(*bytes) + "  " + package + "\n", "text/plain");
    }
  });
}
