#include "station/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "data/record_file.h"
#include "data/text.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The cross-process test starts this same program again with this variable
// set; the program then only does the reader's part (below) and exits.
constexpr const char* kChildFolderVar = "MS_SETTINGS_CHILD_FOLDER";
constexpr int kChildReads = 300;

// The reader: reads the settings over and over while the parent rewrites
// them, and reports what it saw on stdout.
void readWhileAnotherProcessWrites(const char* folder) {
  Settings s(folder);
  int torn = 0;
  std::string last;
  for (int i = 0; i < kChildReads; ++i) {
    // The sentinel is written before the child starts and never changes: a
    // reader that met a half-written file would miss it.
    if (s.readSetting("jmpz", "ewm") != "真") ++torn;
    const std::string cookie = s.readSetting("b2b", "cookie");
    if (cookie.size() < 5 || cookie.find_first_not_of('x') != cookie.size() - 4 ||
        cookie.substr(cookie.size() - 4) != "#end")
      ++torn;
    last = s.readSetting("temp", "版本号");
  }
  std::cout << "CHILD torn=" << torn << " version=" << last << "\n" << std::flush;
}

// Runs before the test framework starts, only in the child.
[[maybe_unused]] const bool kRunAsChild = [] {
  if (const char* folder = std::getenv(kChildFolderVar)) {
    readWhileAnotherProcessWrites(folder);
    std::_Exit(0);
  }
  return false;
}();

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST(Settings, WritesGbkIniWithCrLf) {
  TempDir dir;
  Settings s(dir.str());
  EXPECT_EQ(s.settingsPath(), dir.str() + "/config.ini");
  s.writeSetting("temp", "版本号", "2.1.2");
  // "[temp]" CR LF, then the GBK bytes of 版本号 (B0E6 B1BE BAC5) "=2.1.2" CR LF.
  EXPECT_EQ(readFileBytes(s.settingsPath()), "[temp]\r\n\xB0\xE6\xB1\xBE\xBA\xC5=2.1.2\r\n");
  s.writeSetting("temp", "下载地址", "http://127.0.0.1/u.zip");
  s.writeSetting("b2b", "b2bdl", "真");
  s.writeSetting("temp", "版本号", "2.1.3");
  EXPECT_EQ(text::fromGbk(readFileBytes(s.settingsPath())),
            "[temp]\r\n版本号=2.1.3\r\n下载地址=http://127.0.0.1/u.zip\r\n[b2b]\r\nb2bdl=真\r\n");
  EXPECT_EQ(s.readSetting("temp", "版本号"), "2.1.3");
  EXPECT_EQ(s.readSetting("b2b", "b2bdl"), "真");
}

TEST(Settings, AbsentFileSectionOrKeyReadsEmpty) {
  TempDir dir;
  Settings s(dir.str());
  EXPECT_EQ(s.readSetting("b2b", "cookie"), "");
  s.writeSetting("b2b", "shop", "12");
  EXPECT_EQ(s.readSetting("b2b", "cookie"), "");
  EXPECT_EQ(s.readSetting("jmpz", "shop"), "");
  EXPECT_EQ(s.readSetting("b2b", "shop"), "12");
  s.writeSetting("b2b", "order_no", "");
  EXPECT_EQ(s.readSetting("b2b", "order_no"), "");
}

TEST(Settings, OnlyExactYesTextsAreYes) {
  EXPECT_TRUE(isYes("真"));
  EXPECT_TRUE(isYes("Y"));
  for (const char* no : {"", "假", "N", "y", "1", "true", "TRUE", "yes", " 真", "真 "})
    EXPECT_FALSE(isYes(no)) << no;
}

TEST(Settings, KeepsForeignLinesAndReadsHandEditedFiles) {
  TempDir dir;
  Settings s(dir.str());
  // Written by someone else: LF line ends, blanks around names, comments,
  // a section we do not know, a blank line between sections.
  writeFileBytes(s.settingsPath(), text::toGbk("; 说明\n[Printf]\n title1 = 禾岚牛奶 \n"
                                               "autoprintf=Y\n\n[其它]\n键=值\n"));
  EXPECT_EQ(s.readSetting("printf", "TITLE1"), "禾岚牛奶");
  EXPECT_EQ(s.readSetting("其它", "键"), "值");
  s.writeSetting("printf", "default", "N");
  s.writeSetting("printf", "autoprintf", "N");
  s.writeSetting("set", "hide", "假");
  EXPECT_EQ(text::fromGbk(readFileBytes(s.settingsPath())),
            "; 说明\r\n[Printf]\r\n title1 = 禾岚牛奶 \r\nautoprintf=N\r\ndefault=N\r\n\r\n"
            "[其它]\r\n键=值\r\n[set]\r\nhide=假\r\n");
}

// A write re-encodes only the line it writes: lines holding bytes that are
// not GBK (a file once saved as UTF-8 by an editor, a truncated character)
// keep their bytes and read the same afterwards.
TEST(Settings, AWriteKeepsTheBytesOfEveryOtherLine) {
  struct Case {
    const char* name;
    std::string file;
    const char* otherSection;
    const char* otherKey;
  };
  const Case cases[] = {
      // Found by the INI fuzz target: half a GBK character after a CR at the end.
      {"half character at the end",
       "[b2b]\r\ncookie=PH[deploymtte\nn][emp]\r\n\xb0\xe6\xb1\xbe\xba\xc5=2.(.1\r\n"
       "; comment\r\n[\xb4\xf2\xd3\xa1]\r\newm=\xd5\xe6\r\xfa",
       "打印", "ewm"},
      // "中" in UTF-8: its last byte is no GBK character.
      {"a line saved as UTF-8", "[b2b]\r\nnote=\xe4\xb8\xad\r\n", "b2b", "note"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    Settings s(dir.str());
    writeFileBytes(s.settingsPath(), c.file);
    const std::string before = s.readSetting(c.otherSection, c.otherKey);
    s.writeSetting("temp", "版本号", "a b");
    EXPECT_EQ(s.readSetting("temp", "版本号"), "a b");
    EXPECT_EQ(s.readSetting(c.otherSection, c.otherKey), before);
    // Every line is still in the file, byte for byte (the key went into a new
    // section).
    const std::string after = readFileBytes(s.settingsPath());
    for (std::string line : text::splitNonEmpty(c.file, "\n")) {
      if (line.back() == '\r') line.pop_back();
      EXPECT_NE(after.find(line), std::string::npos) << line;
    }
  }
}

TEST(Settings, ValueLineBreaksCannotAddLines) {
  TempDir dir;
  Settings s(dir.str());
  s.writeSetting("b2b", "cookie", "a=1\r\n[jmpz]\newm=真");
  EXPECT_EQ(s.readSetting("b2b", "cookie"), "a=1  [jmpz] ewm=真");
  EXPECT_EQ(s.readSetting("jmpz", "ewm"), "");
}

TEST(Settings, FileIsReadableOnlyByItsOwner) {
  TempDir dir;
  Settings s(dir.str());
  const mode_t old = ::umask(0);
  s.writeSetting("b2b", "cookie", "PHPSESSID=abc");
  ::umask(old);
  EXPECT_EQ(modeOf(s.settingsPath()), 0600u);
  // A file left readable by an older copy is tightened on the next write.
  ::chmod(s.settingsPath().c_str(), 0644);
  s.writeSetting("b2b", "cookie", "PHPSESSID=def");
  EXPECT_EQ(modeOf(s.settingsPath()), 0600u);
  // No temporary file stays behind.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(Settings, UnreadableFileReadsEmptyAndIsNotClobbered) {
  TempDir dir;
  Settings s(dir.str());
  fs::create_directory(s.settingsPath());  // exists, but cannot be read as a file
  EXPECT_EQ(s.readSetting("b2b", "b2bdl"), "");
  EXPECT_FALSE(isYes(s.readSetting("b2b", "b2bdl")));
  s.writeSetting("b2b", "b2bdl", "真");
  EXPECT_TRUE(fs::is_directory(s.settingsPath()));

  Settings nowhere((dir / "missing" / "folder").string());
  nowhere.writeSetting("a", "b", "c");  // not reported, no crash
  EXPECT_EQ(nowhere.readSetting("a", "b"), "");
}

TEST(Settings, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  constexpr int kThreads = 8;
  constexpr int kKeys = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Settings s(dir.str());  // separate objects share the lock
      for (int k = 0; k < kKeys; ++k)
        s.writeSetting(t % 2 ? "b2b" : "temp", "键" + std::to_string(t) + "_" + std::to_string(k),
                       "值" + std::to_string(t * 100 + k));
    });
  }
  for (auto& th : threads) th.join();
  Settings s(dir.str());
  int found = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int k = 0; k < kKeys; ++k)
      found += s.readSetting(t % 2 ? "b2b" : "temp",
                             "键" + std::to_string(t) + "_" + std::to_string(k)) ==
               "值" + std::to_string(t * 100 + k);
  EXPECT_EQ(found, kThreads * kKeys);
}

TEST(Settings, AnotherProcessReadsWhatWasWrittenAndNeverHalfAFile) {
  TempDir dir;
  Settings s(dir.str());
  s.writeSetting("jmpz", "ewm", "真");
  s.writeSetting("b2b", "cookie", "x#end");
  s.writeSetting("temp", "版本号", "2.1.2");

  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv(kChildFolderVar, dir.str().c_str(), 1);
    ::execl("/proc/self/exe", "test_shell", nullptr);
    ::_exit(127);
  }
  ::close(out[1]);

  // Rewrite the cookie with values of changing length until the child is done.
  for (int i = 1; ::waitpid(child, nullptr, WNOHANG) == 0; ++i)
    s.writeSetting("b2b", "cookie",
                   std::string(static_cast<std::size_t>(i % 50) * 400 + 1, 'x') + "#end");

  std::string output;
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    output.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  EXPECT_NE(output.find("CHILD torn=0 version=2.1.2\n"), std::string::npos) << output;
}

TEST(Settings, ResetDeletesOnlySettingsAndOrderRecordFile) {
  TempDir dir;
  Settings s(dir.str());
  s.writeSetting("b2b", "cookie", "a=1");
  fs::create_directories(dir / "lxdz");
  fs::create_directories(dir / "date");
  for (const char* f :
       {"lxdz/dingdan.key", "lxdz/tingsong.key", "date/2024-3-5.ini", "deployment.ini"})
    writeFileBytes(dir / f, "x");
  s.resetSettings();
  EXPECT_FALSE(fs::exists(dir / "config.ini"));
  EXPECT_FALSE(fs::exists(dir / "lxdz/dingdan.key"));
  for (const char* f : {"lxdz/tingsong.key", "date/2024-3-5.ini", "deployment.ini"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_EQ(s.readSetting("b2b", "cookie"), "");
  s.resetSettings();  // nothing left to delete: no harm
}

// The order record file is open for the whole run. The reset closes it before
// deleting it, so a record written after the reset lands in a file that is
// still there at the next start.
TEST(Settings, ResetWhileRunningLosesNoLaterRecord) {
  TempDir dir;
  Settings s(dir.str());
  {
    RecordFile records(dir.path());
    ASSERT_TRUE(records.openTable("订单"));
    ASSERT_TRUE(records.append({"1", "N1", "7", "鲜牛奶"}));
    resetRunningStation(s, records);
    EXPECT_FALSE(records.isOpen("订单"));
    EXPECT_FALSE(fs::exists(dir / "lxdz/dingdan.key"));
    // Written after the reset (a mall order saved before the program ends).
    ASSERT_TRUE(records.openTable("订单"));
    EXPECT_EQ(records.count(), 0);
    ASSERT_TRUE(records.append({"2", "N2", "8", "酸奶"}));
  }
  RecordFile nextStart(dir.path());
  ASSERT_TRUE(nextStart.openTable("订单"));
  ASSERT_EQ(nextStart.count(), 1);
  ASSERT_TRUE(nextStart.first());
  EXPECT_EQ(nextStart.read(2), "N2");
}

}  // namespace
