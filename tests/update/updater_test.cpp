// The updater against station-cloud's real HTTPS download service: a
// verified package replaces the program; anything it cannot verify leaves
// the old program exactly as it was.
#include "updater.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/deployment.h"
#include "data/http_access.h"
#include "data/release_signature.h"
#include "data/text.h"
#include "station/settings.h"
#include "support/cloud_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Stand-ins for the program: shell scripts that, started with
// "--home DIR", leave a note in DIR saying which of them ran.
const std::string kOldProgram = "#!/bin/sh\necho old > \"$2/ran-old.txt\"\n";
const std::string kNewProgram = "#!/bin/sh\necho new > \"$2/ran-new.txt\"\n";

// Waits (bounded) for a file that a started program writes.
bool appears(const fs::path& p) {
  for (int i = 0; i < 200 && !fs::exists(p); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return fs::exists(p);
}

// The vendor's signature of the bytes, made with the key station-cloud signs with.
std::string vendorSignature(const std::string& bytes) {
  auto sig = release::sign(cloudConfig().updateSigningKey, bytes);
  return sig ? *sig : std::string();
}

// A fresh Ed25519 private key in a PEM file.
bool writeEd25519Key(const fs::path& path) {
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (f) std::fclose(f);
  EVP_PKEY_free(key);
  return ok;
}

bool isExecutable(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_CLOUD();
    ASSERT_GT(cloudConfig().tlsPort, 0);
    ASSERT_FALSE(cloudConfig().downloadDir.empty());
    fs::create_directories(home_ / "bin");
    writeFileBytes(program_, kOldProgram);
    fs::permissions(program_, fs::perms::owner_all);
    // The station trusts the services' certificate, as services.sh sets up.
    cloudDeployment().save((home_ / "deployment.ini").string());
  }

  void TearDown() override {
    std::error_code ec;
    for (const fs::path& p : published_) fs::remove(p, ec);
  }

  // A name in the download folder unique to this test.
  std::string packageName() {
    static std::atomic<int> counter{0};
    return "t" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-milkstation";
  }
  void publish(const std::string& name, const std::string& bytes) {
    const fs::path p = fs::path(cloudConfig().downloadDir) / name;
    writeFileBytes(p, bytes);
    published_.push_back(p);
  }
  static std::string downloadUrl(const std::string& name) {
    return "https://127.0.0.1:" + std::to_string(cloudConfig().tlsPort) + "/download/" + name;
  }

  UpdateResult update(const std::string& address, long waitPid = 0, int waitSeconds = 60) {
    Settings settings(home_.str());
    settings.writeSetting("temp", "版本号", "2.2.0");
    settings.writeSetting("temp", "下载地址", address);
    UpdateOptions options;
    options.home = home_.str();
    options.program = program_.string();
    options.waitPid = waitPid;
    options.waitSeconds = waitSeconds;
    HttpAccess http;
    return runUpdate(options, http);
  }

  void expectOldProgramKept(const UpdateResult& r) {
    EXPECT_FALSE(r.updated);
    EXPECT_EQ(readFileBytes(program_), kOldProgram);
    EXPECT_TRUE(isExecutable(program_));
    EXPECT_FALSE(fs::exists(program_.string() + ".new"));
    EXPECT_FALSE(fs::exists(home_ / "ran-new.txt"));
  }

  TempDir home_;
  fs::path program_ = home_ / "bin" / "milkstation";
  std::vector<fs::path> published_;
};

TEST_F(Updater, VerifiedPackageReplacesTheProgramAndStartsIt) {
  const std::string name = packageName();
  publish(name, kNewProgram);
  // The old program has exited but nobody reaped it yet: that counts as ended.
  const pid_t exited = ::fork();
  if (exited == 0) ::_exit(0);

  const UpdateResult r = update(downloadUrl(name), exited);
  ::waitpid(exited, nullptr, 0);
  EXPECT_TRUE(r.updated);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.message, "已更新到版本 2.2.0。");
  EXPECT_EQ(readFileBytes(program_), kNewProgram);
  EXPECT_TRUE(isExecutable(program_));
  EXPECT_FALSE(fs::exists(program_.string() + ".new"));
  ASSERT_TRUE(appears(home_ / "ran-new.txt"));
  EXPECT_EQ(readFileBytes(home_ / "ran-new.txt"), "new\n");
}

TEST_F(Updater, WhatCannotBeVerifiedIsRefusedAndTheOldProgramComesBack) {
  // A second HTTPS server with the services' own, trusted certificate: it
  // serves the package with a good vendor signature, but it is not the
  // deployment's update host. Made the update host, it serves no signature.
  LocalHttpServer foreign(cloudConfig().tlsCert, cloudConfig().tlsKey);
  const std::string goodSignature = vendorSignature(kNewProgram);
  foreign.server().Get("/download/milkstation",
                       [](const httplib::Request&, httplib::Response& res) {
                         res.set_content(kNewProgram, "application/octet-stream");
                       });
  foreign.server().Get("/download/milkstation.sig",
                       [&goodSignature](const httplib::Request&, httplib::Response& res) {
                         res.set_content(goodSignature + "\n", "text/plain");
                       });
  foreign.server().Get("/bare/milkstation", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kNewProgram, "application/octet-stream");
  });
  ASSERT_TRUE(foreign.start());
  const std::string foreignHost = "127.0.0.1:" + std::to_string(foreign.port());

  // A TLS server with a certificate the station does not trust, made the
  // update host: only the trust is missing.
  const fs::path cert = home_ / "other-cert.pem", key = home_ / "other-key.pem";
  ASSERT_TRUE(writeSelfSignedCertificate(cert.string(), key.string()));
  LocalHttpServer untrusted(cert.string(), key.string());
  untrusted.server().Get("/download/milkstation",
                         [](const httplib::Request&, httplib::Response& res) {
                           res.set_content(kNewProgram, "application/octet-stream");
                         });
  ASSERT_TRUE(untrusted.start());

  // Another vendor's key: its signatures are well formed but not ours.
  const fs::path otherKey = home_ / "other-signing-key.pem";
  ASSERT_TRUE(writeEd25519Key(otherKey));

  struct Case {
    const char* name;
    std::function<std::string()> address;  // publishes what the case needs
    const char* says;
    std::function<void(Deployment&)> deployment = nullptr;  // how this station differs
  };
  const Case cases[] = {
      {"package changed after signing",
       [&] {
         const std::string n = packageName();
         publish(n, kNewProgram + "rm -rf \"$2\"\n");
         publish(n + ".sig", vendorSignature(kNewProgram) + "\n");
         return downloadUrl(n);
       },
       "新版本签名校验失败，已拒绝安装，程序未更改。"},
      {"signed with another key",
       [&] {
         const std::string n = packageName();
         publish(n, kNewProgram);
         publish(n + ".sig", *release::sign(otherKey.string(), kNewProgram) + "\n");
         return downloadUrl(n);
       },
       "新版本签名校验失败，已拒绝安装，程序未更改。"},
      {"signature file without a signature",
       [&] {
         const std::string n = packageName();
         publish(n, kNewProgram);
         publish(n + ".sig", "not signed yet\n");
         return downloadUrl(n);
       },
       "新版本签名校验失败，已拒绝安装，程序未更改。"},
      {"no signature published", [&] { return foreign.url("/bare/milkstation"); },
       "下载签名失败（404 Not Found），已拒绝安装，程序未更改。",
       [&](Deployment& d) { d.updateHost = foreignHost; }},
      {"foreign host with a good signature", [&] { return foreign.url("/download/milkstation"); },
       "下载地址不是本站的更新服务器，已拒绝更新。程序未更改。"},
      {"update host's port with a user in front of a foreign host",
       [&] {
         return "https://127.0.0.1:" + std::to_string(cloudConfig().tlsPort) + "@" + foreignHost +
                "/download/milkstation";
       },
       "下载地址不是本站的更新服务器，已拒绝更新。程序未更改。"},
      {"no public key configured",
       [&] {
         const std::string n = packageName();
         publish(n, kNewProgram);
         return downloadUrl(n);
       },
       "没有配置更新签名公钥，无法校验，已拒绝更新。程序未更改。",
       [](Deployment& d) { d.updatePublicKey.clear(); }},
      {"plain http address",
       [&] {
         const std::string n = packageName();
         publish(n, kNewProgram);
         return "http://127.0.0.1:" + std::to_string(cloudConfig().port) + "/download/" + n;
       },
       "下载地址不是 HTTPS，无法校验，已拒绝更新。程序未更改。"},
      {"no package under that name", [&] { return downloadUrl(packageName()); },
       "下载新版本失败（404 Not Found），程序未更改。"},
      {"server the station does not trust", [&] { return untrusted.url("/download/milkstation"); },
       "下载新版本失败（",
       [&](Deployment& d) { d.updateHost = "127.0.0.1:" + std::to_string(untrusted.port()); }},
      {"no address", [] { return std::string(); }, "没有下载地址，无法更新。程序未更改。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(home_ / "ran-old.txt", ec);
    Deployment station = cloudDeployment();
    if (c.deployment) c.deployment(station);
    ASSERT_TRUE(station.save((home_ / "deployment.ini").string()));
    const UpdateResult r = update(c.address());
    expectOldProgramKept(r);
    EXPECT_EQ(r.message.rfind(c.says, 0), 0u) << r.message;
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(appears(home_ / "ran-old.txt"));
  }
  // The foreign host never handed out its package, and the untrusted server
  // never did either: the handshake failed.
  for (const auto& req : foreign.requests()) EXPECT_EQ(req.path.rfind("/bare/", 0), 0u) << req.path;
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(Updater, OldProgramThatDoesNotEndIsNotReplaced) {
  const std::string name = packageName();
  publish(name, kNewProgram);
  // This test process stands for an old program that keeps running.
  const UpdateResult r = update(downloadUrl(name), ::getpid(), 1);
  expectOldProgramKept(r);
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.message, "旧程序仍在运行，更新已放弃，程序未更改。");
}

// The built program: arguments, exit status, what it prints and logs.
TEST_F(Updater, ProgramReportsOnStdoutAndInTheLog) {
  const std::string name = packageName();
  publish(name, kNewProgram);
  Settings settings(home_.str());
  settings.writeSetting("temp", "版本号", "2.2.0");
  settings.writeSetting("temp", "下载地址", downloadUrl(name));

  const std::string command = std::string("'") + STATION_UPDATE_PROGRAM + "' --home '" +
                              home_.str() + "' --program '" + program_.string() +
                              "' --wait-pid 0 --quiet";
  FILE* out = ::popen(command.c_str(), "r");
  ASSERT_NE(out, nullptr);
  std::string printed;
  char buf[256];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, out)) printed.append(buf, n);
  const int status = ::pclose(out);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(printed, "已更新到版本 2.2.0。\n");
  EXPECT_EQ(readFileBytes(program_), kNewProgram);
  const std::string log = readFileBytes(home_ / "update.log");
  EXPECT_NE(log.find("  已更新到版本 2.2.0。\n"), std::string::npos) << log;

  // Without the program to replace it does nothing but say how to call it.
  const std::string usage = std::string("'") + STATION_UPDATE_PROGRAM + "' --home '" + home_.str() +
                            "' --quiet 2>/dev/null";
  const int usageStatus = std::system(usage.c_str());
  ASSERT_TRUE(WIFEXITED(usageStatus));
  EXPECT_EQ(WEXITSTATUS(usageStatus), 2);
}

TEST(ProcessEnded, RunningProcessesAreNotEndedExitedOnesAre) {
  EXPECT_FALSE(processEnded(::getpid()));
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  // Exited, not yet reaped (a zombie), and then reaped.
  for (int i = 0; i < 200 && !processEnded(child); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(processEnded(child));
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(processEnded(child));
}

}  // namespace
