// A program killed while it writes the settings file leaves the file as the
// last finished write made it: every key a finished write stored is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "data/text.h"
#include "station/settings.h"
#include "support/kill_child.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

std::string keyOf(int i) { return "键" + std::to_string(i); }
// Long enough that each write takes a while, different for every key.
std::string valueOf(int i) { return "值" + std::to_string(i) + std::string(200, 'v') + "#end"; }

TEST(SettingsKill, AWriterKilledMidWriteLeavesEveryFinishedWrite) {
  TempDir dir;
  std::random_device seed;
  const unsigned seedValue = seed();
  SCOPED_TRACE("random seed " + std::to_string(seedValue));
  std::mt19937 random(seedValue);
  {
    Settings s(dir.str());
    s.writeSetting("b2b", "cookie", "PHPSESSID=abc");
  }
  std::vector<int> confirmed;  // keys a writer reported written, over all rounds
  int next = 1;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int first = next;
    const KilledWriter killed = killWhileWriting(
        [&](const ReportCommitted& report) {
          Settings s(dir.str());
          for (int i = first;; ++i) {
            s.writeSetting("kill", keyOf(i), valueOf(i));
            report(i);
          }
        },
        first + 10, 30, random);
    ASSERT_EQ(killed.failure, "");
    for (int i = first; i <= killed.committed; ++i) confirmed.push_back(i);

    Settings s(dir.str());
    EXPECT_EQ(s.readSetting("b2b", "cookie"), "PHPSESSID=abc");
    for (int i : confirmed) ASSERT_EQ(s.readSetting("kill", keyOf(i)), valueOf(i)) << "key " << i;
    // A write the child finished but did not live to report is whole too.
    const std::string unreported = s.readSetting("kill", keyOf(killed.committed + 1));
    EXPECT_TRUE(unreported.empty() || unreported == valueOf(killed.committed + 1));
    EXPECT_EQ(s.readSetting("kill", keyOf(killed.committed + 2)), "");
    next = killed.committed + 2;
  }

  // The next write cleans up what the killed writers left half done: only the
  // settings file stays in the folder.
  Settings s(dir.str());
  s.writeSetting("b2b", "cookie", "PHPSESSID=def");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"config.ini"});
}

}  // namespace
