// The version check: over the real account service for what it can answer,
// and over a local stand-in for replies it never gives (no "msg", other
// version texts).
#include "shell/version_check.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/clock.h"
#include "data/http_access.h"
#include "data/text.h"
#include "station/account_client.h"
#include "station/settings.h"
#include "support/cloud_env.h"
#include "support/fake_prompts.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// By runningVersion's rule, the text after the underscore makes this caption run version 2.1.1.
constexpr const char* kCaption = "禾岚_2.1.1";
constexpr const char* kNoNetwork = "没有联网或服务器维护，请稍候重试！";

// A launcher that records what it was asked to do and answers as told.
struct RecordingLauncher {
  bool writeOk = true;
  bool startOk = true;
  std::vector<std::string> written, started;

  // Both callbacks capture this, so the RecordingLauncher must outlive the returned launcher; run
  // builds a fresh one from launcher_ on each call.
  UpdaterLauncher launcher() {
    return {[this](const std::string& p) {
              written.push_back(p);
              return writeOk;
            },
            [this](const std::string& p) {
              started.push_back(p);
              return startOk;
            }};
  }
};

// Each test gets a fresh temporary home with config.ini under it, new prompts and launcher
// records, and a local server that only standIn starts.
class VersionCheck : public ::testing::Test {
 protected:
  fs::path configPath() const { return home_ / "config.ini"; }

  // The check against the account service at `base` (the real one when
  // empty).
  VersionCheckResult run(const std::string& caption, const std::string& base = "") {
    // An empty base selects the cloud deployment; any other base gets a default Deployment with
    // only accountBase set.
    Deployment d = base.empty() ? cloudDeployment() : Deployment{};
    if (!base.empty()) d.accountBase = base;
    // A new AccountClient on each run lets a changed base apply.
    AccountClient account(http_, d, clock_);
    return checkVersion(account, settings_, prompts_, caption, launcher_.launcher());
  }

  // A stand-in account service whose "ini" reply is `body` (setReply
  // changes it later).
  std::string standIn(const std::string& body) {
    setReply(body);
    // The handler runs on the server's thread, so it reads reply_ under the mutex; setReply can
    // change the answer between runs without restarting the server.
    server_.server().Post("/api.php", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(replyMutex_);
      res.set_content(reply_, "text/html");
    });
    EXPECT_TRUE(server_.start());
    return server_.url();
  }
  void setReply(const std::string& body) {
    std::lock_guard lock(replyMutex_);
    reply_ = body;
  }

  static std::string iniReply(const std::string& version, const std::string& url) {
    return R"({"msg":{"app_bb":")" + version + R"(","app_nshow":"新增配送路线","app_nurl":")" +
           url + R"("}})";
  }

  TempDir home_;
  Settings settings_{home_.str()};
  FakePrompts prompts_;
  RecordingLauncher launcher_;
  HttpAccess http_;
  SystemClock clock_;
  std::mutex replyMutex_;
  std::string reply_;
  // Declared last, the server is destroyed first, so its handler stops before replyMutex_ and
  // reply_ go away.
  LocalHttpServer server_;
};

TEST_F(VersionCheck, SameVersionAsTheServiceGoesOnWithoutAPrompt) {
  REQUIRE_CLOUD();
  // The test assumes the service reports the same version as kCaption's.
  ASSERT_EQ(cloudConfig().iniVersion, "2.1.1");
  const VersionCheckResult r = run(kCaption);
  EXPECT_FALSE(r.exitProgram);
  EXPECT_EQ(r.version, "2.1.1");
  EXPECT_TRUE(prompts_.shown().empty());
  EXPECT_TRUE(launcher_.written.empty());
  // With no update offered, no settings file is created.
  EXPECT_FALSE(fs::exists(configPath()));
}

TEST_F(VersionCheck, AcceptedUpdateWritesTheInstructionsThenHandsOverToTheUpdater) {
  REQUIRE_CLOUD();
  prompts_.answer(FakePrompts::Button::Ok);
  const VersionCheckResult r = run("禾岚_2.0.9");

  EXPECT_TRUE(r.exitProgram);
  // The result carries the service's version, not the caption's.
  EXPECT_EQ(r.version, cloudConfig().iniVersion);
  ASSERT_EQ(prompts_.shown().size(), 1u);
  EXPECT_EQ(prompts_.last().kind, FakePrompts::Kind::OkCancel);
  EXPECT_EQ(prompts_.last().text, "软件新版本：" + cloudConfig().iniText);
  EXPECT_EQ(prompts_.last().caption, "信息：");

  // The updater reads these bytes: GBK keys and values under [temp].
  const std::string bytes = readFileBytes(configPath());
  EXPECT_NE(bytes.find("[temp]"), std::string::npos);
  EXPECT_NE(bytes.find(text::toGbk("版本号=" + cloudConfig().iniVersion)), std::string::npos);
  EXPECT_NE(bytes.find(text::toGbk("下载地址=" + cloudConfig().iniUrl)), std::string::npos);
  // readSetting decodes the GBK bytes back to the same URL.
  EXPECT_EQ(settings_.readSetting("temp", "下载地址"), cloudConfig().iniUrl);

  const std::string updater = home_.str() + "/update.exe";
  EXPECT_EQ(launcher_.written, std::vector<std::string>{updater});
  EXPECT_EQ(launcher_.started, std::vector<std::string>{updater});
}

TEST_F(VersionCheck, WithoutAVersionAnswerTheProgramEnds) {
  struct Case {
    const char* name;
    const char* reply;  // nullptr: nothing listens
  } cases[] = {
      {"no server", nullptr},
      {"reply without msg", R"({"code":1})"},
      {"reply that is not JSON", "<html>维护中</html>"},
      // An error text where the version object belongs: a signature refused
      // when the clock is off. Not an offer to update to "".
      {"msg is an error text", R"({"code":0,"msg":"签名错误"})"},
      {"msg is a number", R"({"msg":0})"},
      {"msg without a version", R"({"msg":{"app_nshow":"x"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalHttpServer server;
    // Without a reply the base points at a port where nothing listens.
    std::string base = "http://127.0.0.1:" + std::to_string(unusedLocalPort());
    if (c.reply) {
      const std::string body = c.reply;
      // The body is copied into the handler, which runs on the server thread.
      server.server().Post("/api.php", [body](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "text/html");
      });
      ASSERT_TRUE(server.start());
      base = server.url();
    }
    // The launcher isn't reset between cases, so its empty record must hold across all of them.
    prompts_.clear();
    const VersionCheckResult r = run(kCaption, base);
    EXPECT_TRUE(r.exitProgram);
    EXPECT_EQ(r.version, "");
    EXPECT_EQ(prompts_.messages(), std::vector<std::string>{kNoNetwork});
    EXPECT_EQ(prompts_.last().caption, "信息：");
    EXPECT_TRUE(prompts_.texts(FakePrompts::Kind::OkCancel).empty());
    EXPECT_TRUE(launcher_.written.empty());
    EXPECT_FALSE(fs::exists(configPath()));
  }
}

TEST_F(VersionCheck, AnyOtherVersionTextIsOfferedAsAnUpdate) {
  // Compared as texts: older, longer and blank-padded versions all differ.
  const std::string base = standIn("");
  // "2.1.10" and "2.1.1 " differ from "2.1.1" as text, so each of them is offered.
  for (const char* version : {"2.1.0", "2.1.10", "2.1.1 ", "3"}) {
    SCOPED_TRACE(version);
    setReply(iniReply(version, "https://127.0.0.1/p"));
    prompts_.clear();
    prompts_.answer(FakePrompts::Button::Cancel);
    const VersionCheckResult r = run(kCaption, base);
    // The service's version is returned even when the update is declined.
    EXPECT_EQ(r.version, version);
    EXPECT_FALSE(r.exitProgram);
    EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel),
              std::vector<std::string>{"软件新版本：新增配送路线"});
  }
}

TEST_F(VersionCheck, CancelLeavesTheSettingsFileAsItWas) {
  settings_.writeSetting("temp", "版本号", "1.0.0");
  settings_.writeSetting("b2b", "cookie", "PHPSESSID=abc");
  const std::string before = readFileBytes(configPath());
  prompts_.answer(FakePrompts::Button::Cancel);

  const VersionCheckResult r = run(kCaption, standIn(iniReply("2.2.0", "https://h/p")));
  EXPECT_FALSE(r.exitProgram);
  EXPECT_EQ(r.version, "2.2.0");
  // The file stays byte for byte the same, so a declined update writes nothing.
  EXPECT_EQ(readFileBytes(configPath()), before);
  EXPECT_TRUE(launcher_.written.empty());
  EXPECT_TRUE(launcher_.started.empty());
}

TEST_F(VersionCheck, AnUpdaterThatCannotBeWrittenOrStartedMeansGoingOn) {
  const std::string base = standIn(iniReply("2.2.0", "https://127.0.0.1/d/milkstation"));
  struct Case {
    bool writeOk, startOk;
    std::size_t starts;
  } cases[] = {{false, true, 0}, {true, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writeOk ? "start fails" : "write fails");
    // Replacing launcher_ clears the records and sets the answers for this case.
    launcher_ = RecordingLauncher{c.writeOk, c.startOk, {}, {}};
    prompts_.answer(FakePrompts::Button::Ok);
    const VersionCheckResult r = run(kCaption, base);
    EXPECT_FALSE(r.exitProgram);
    EXPECT_EQ(launcher_.written.size(), 1u);
    EXPECT_EQ(launcher_.started.size(), c.starts);
    // The instructions were written before the updater: they stay.
    EXPECT_EQ(settings_.readSetting("temp", "版本号"), "2.2.0");
    EXPECT_EQ(settings_.readSetting("temp", "下载地址"), "https://127.0.0.1/d/milkstation");
  }
}

TEST(RunningVersion, IsTheCaptionTextAfterTheUnderscore) {
  EXPECT_EQ(runningVersion("禾岚_2.1.1"), "2.1.1");
  // Without an underscore the running version is empty.
  EXPECT_EQ(runningVersion("禾岚"), "");
}

// The program's launcher: the updater file is private to the user and is
// started with the station folder, the program and the process to wait for.
TEST(ProgramUpdaterLauncher, WritesThePrivateUpdaterAndStartsItWithItsInstructions) {
  TempDir home;
  // The script writes its arguments to args.tmp and renames the file, so args.txt only ever
  // appears whole; $2 is the home folder that follows --home.
  const std::string script =
      "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2/args.tmp\"\n"
      "mv \"$2/args.tmp\" \"$2/args.txt\"\n";
  UpdaterLauncher launcher =
      programUpdaterLauncher([&] { return script; }, home.str(), "/opt/station/milkstation");
  const std::string path = home.str() + "/update.exe";
  ASSERT_TRUE(launcher.write(path));
  EXPECT_EQ(readFileBytes(path), script);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // 0700 leaves read, write and execute to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_TRUE(launcher.start(path));
  const fs::path args = home / "args.txt";
  // Waits up to 200 × 50 ms, that is 10 seconds, for the started script to finish.
  for (int i = 0; i < 200 && !fs::exists(args); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(readFileBytes(args), "--home\n" + home.str() +
                                     "\n--program\n/opt/station/milkstation\n" + "--wait-pid\n" +
                                     std::to_string(::getpid()) + "\n");
}

TEST(ProgramUpdaterLauncher, NoUpdaterBytesIsAFailedWrite) {
  TempDir home;
  // An empty updater text makes write fail, and no file is left behind.
  UpdaterLauncher launcher = programUpdaterLauncher([] { return std::string(); }, home.str(), "/p");
  EXPECT_FALSE(launcher.write(home.str() + "/update.exe"));
  EXPECT_FALSE(fs::exists(home / "update.exe"));
}

}  // namespace
