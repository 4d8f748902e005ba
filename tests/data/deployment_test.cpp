/*
 * Checks that Deployment saves every setting to an INI file and loads it back, and how load treats
 * odd input. Only keys under [deployment] count, and lines are trimmed of spaces and CR. A value
 * that is not a number keeps its default. A missing file leaves every default and still succeeds,
 * while a path that cannot be read makes load fail.
 */
#include "data/deployment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace {

TEST(Deployment, SavesAndLoadsEveryValue) {
  TempDir dir;
  const std::string path = (dir / "deployment.ini").string();
  Deployment d;
  d.relayBase = "http://127.0.0.1:5555";
  d.signSecret = "00112233445566778899aabbccddeeff";
  d.dbPort = 13306;
  d.signPeriod = 7;
  d.extraCaFile = "/etc/ssl/extra.pem";
  d.initialStaffPassword = "密码 with = sign";
  d.stressTestOrders = true;
  ASSERT_TRUE(d.save(path));

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // save must leave the file readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds secrets

  Deployment back;
  ASSERT_TRUE(back.load(path));
  EXPECT_EQ(back.relayBase, d.relayBase);
  EXPECT_EQ(back.signSecret, d.signSecret);
  EXPECT_EQ(back.dbPort, 13306);
  EXPECT_EQ(back.signPeriod, 7);
  EXPECT_EQ(back.extraCaFile, d.extraCaFile);
  EXPECT_EQ(back.initialStaffPassword, d.initialStaffPassword);
  EXPECT_TRUE(back.stressTestOrders);
  // A field left at its default comes back as that same default.
  EXPECT_EQ(back.accountBase, Deployment{}.accountBase);
}

TEST(Deployment, TheStressTestSwitchIsOnOnlyForOne) {
  TempDir dir;
  const auto path = dir / "deployment.ini";
  EXPECT_FALSE(Deployment{}.stressTestOrders);  // off unless a deployment says so
  for (const auto& [value, on] : std::vector<std::pair<std::string, bool>>{
           {"1", true}, {"0", false}, {"true", false}, {"yes", false}, {"", false}}) {
    writeFileBytes(path, "[deployment]\nstress_test_orders=" + value + "\n");
    Deployment d;
    ASSERT_TRUE(d.load(path.string()));
    EXPECT_EQ(d.stressTestOrders, on) << value;
  }
}

TEST(Deployment, MissingKeysKeepTheirDefaults) {
  TempDir dir;
  const auto path = dir / "deployment.ini";
  writeFileBytes(path,
                 "# comment\n[other]\nrelay_key=#000000000000#\n"
                 "[deployment]\r\n  relay_key = #201901010000# \r\ndb_port=abc\nnot a line\n");
  Deployment d;
  ASSERT_TRUE(d.load(path.string()));
  EXPECT_EQ(d.relayKey, "#201901010000#");
  EXPECT_EQ(d.dbPort, 3306);  // not a number: default kept
  EXPECT_EQ(d.mallBase, Deployment{}.mallBase);
}

TEST(Deployment, MissingFileGivesDefaultsUnreadableFileFails) {
  TempDir dir;
  Deployment d;
  EXPECT_TRUE(d.load((dir / "none.ini").string()));
  EXPECT_EQ(d.relayKey, Deployment{}.relayKey);
  std::filesystem::create_directory(dir / "adir.ini");
  // A directory cannot be read as a file, so load reports failure.
  EXPECT_FALSE(d.load((dir / "adir.ini").string()));
}

}  // namespace
