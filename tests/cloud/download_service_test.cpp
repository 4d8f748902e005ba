// The download service over station-cloud's real HTTPS listener: packages
// and their checksums, and nothing outside the download folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/http_access.h"
#include "data/release_signature.h"
#include "data/text.h"
#include "services.h"
#include "support/cloud_env.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class DownloadService : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    ASSERT_GT(cloudConfig().tlsPort, 0);
    http_.setExtraCaFile(cloudDeployment().extraCaFile);
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code overload is used so that a file already gone does not throw out of TearDown.
    for (const fs::path& p : published_) fs::remove(p, ec);
  }

  std::string publish(const std::string& suffix, const std::string& bytes) {
    // The process id keeps names apart between concurrent test processes, and the suffix keeps
    // them apart within a test. For example, with pid 4321 and "-plain" the name is "d4321-plain".
    const std::string name = "d" + std::to_string(::getpid()) + suffix;
    const fs::path p = fs::path(cloudConfig().downloadDir) / name;
    writeFileBytes(p, bytes);
    published_.push_back(p);
    return name;
  }

  // Status code and body of a GET of the path on the HTTPS listener.
  std::pair<int, std::string> get(const std::string& path) {
    HttpRequest req;
    req.url = "https://127.0.0.1:" + std::to_string(cloudConfig().tlsPort) + path;
    HttpReply reply;
    http_.fetchWithStatus(req, &reply);
    return {reply.statusCode, reply.bytes};
  }

  HttpAccess http_;
  std::vector<fs::path> published_;
};

TEST_F(DownloadService, ServesThePackageAndItsComputedChecksum) {
  // The literal is split so that the hex escape ends after "7f" and does not take in the hex
  // digits "E" and "F".
  std::string package =
      "\x7f"
      "ELF";
  package += std::string(70000, '\0') + "尾";
  const std::string name = publish("-pkg_1.0.bin", package);

  EXPECT_EQ(get("/download/" + name), std::make_pair(200, package));
  // The computed line is the hex digest, two blanks, the file name and a newline.
  EXPECT_EQ(get("/download/" + name + ".sha256"),
            std::make_pair(200, text::sha256Hex(package) + "  " + name + "\n"));
}

TEST_F(DownloadService, SignsThePackageWithTheVendorKeyTheStationsHold) {
  const std::string package = "package bytes\n";
  const std::string name = publish("-sig_1.0.bin", package);
  const auto [status, signature] = get("/download/" + name + ".sig");
  ASSERT_EQ(status, 200);
  const std::string key = cloudDeployment().updatePublicKey;
  ASSERT_FALSE(key.empty());
  EXPECT_TRUE(release::signatureValid(key, package, text::trim(signature)));
  // A single extra byte of package must make the same signature fail.
  EXPECT_FALSE(release::signatureValid(key, package + " ", text::trim(signature)));
  EXPECT_EQ(get("/download/" + name + "-gone.sig").first, 404);
}

TEST_F(DownloadService, APublishedChecksumFileWinsOverTheComputedOne) {
  const std::string name = publish("-signed", "package bytes");
  // The pid prefix is the same in both calls, so this file is exactly the package's name plus
  // ".sha256".
  publish("-signed.sha256", "0123  as published\n");
  EXPECT_EQ(get("/download/" + name + ".sha256"),
            std::make_pair(200, std::string("0123  as published\n")));
}

TEST_F(DownloadService, NothingOutsideTheFolderOrHiddenIsServed) {
  publish("-visible", "x");
  // A hidden file in the folder, and files next to the folder.
  const fs::path hidden = fs::path(cloudConfig().downloadDir) / ".hidden";
  writeFileBytes(hidden, "secret");
  // It is registered with published_ so that TearDown removes it as well.
  published_.push_back(hidden);
  // The cases cover a hidden name, encoded "../" and "..", an empty name, an encoded blank, and a
  // checksum of a package that does not exist.
  for (const std::string path :
       {"/download/.hidden", "/download/..%2Fdeployment.ini", "/download/..%2F..%2Fadmin-token",
        "/download/%2E%2E", "/download/", "/download/a%20b", "/download/no-such-file",
        "/download/no-such-file.sha256"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(get(path).first, 404);
  }
}

// A fresh HttpAccess goes to the plain port, and the download path there answers 404.
TEST_F(DownloadService, IsNotServedOverPlainHttp) {
  const std::string name = publish("-plain", "x");
  HttpAccess plain;
  HttpRequest req;
  req.url = "http://127.0.0.1:" + std::to_string(cloudConfig().port) + "/download/" + name;
  HttpReply reply;
  plain.fetchWithStatus(req, &reply);
  EXPECT_EQ(reply.statusCode, 404);
}

// Accepted names here use only ASCII letters, digits, ".", "-" and "_". The refused ones include
// an empty name, dot names, separators, a blank, non-ASCII and "%".
TEST(DownloadName, OnlyPlainFileNames) {
  for (const char* ok : {"milkstation", "milkstation-2.2.0_x86.tar.gz", "a.sha256", "A9"}) {
    EXPECT_TRUE(isDownloadName(ok)) << ok;
  }
  for (const char* bad : {"", ".", "..", ".hidden", "../x", "a/b", "a\\b", "a b", "包", "a%2F"}) {
    EXPECT_FALSE(isDownloadName(bad)) << bad;
  }
}

}  // namespace
