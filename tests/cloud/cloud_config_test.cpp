// station-cloud's settings: a value that is not what it should be is a
// clear error and a non-zero exit, never an exception or a silent default.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "cloud_context.h"
#include "support/cloud_program.h"
#include "support/temp_dir.h"

namespace {

TEST(CloudConfig, SettingsThatAreNoNumberAreRefusedByName) {
  TempDir dir;
  const auto file = (dir / "deployment.ini").string();
  struct Case {
    // Each case loads a single line under [cloud]. A value of 0 is taken for tls_port and qr_port,
    // meaning no listener, while port refuses 0, 65536 and -1 and takes 80 and 28000. Whole-number
    // settings refuse words, fractions and overlarge values such as 99999999999 days.
    std::string line;
    bool ok;
    std::string says;  // part of the error
  } cases[] = {
      {"port=28000", true, ""},
      {"tls_port=0", true, ""},  // 0: no such listener
      {"qr_port=0", true, ""},
      {"mall_session_days=7", true, ""},
      {"port=abc", false, "port=abc is not a port number"},
      {"port=", false, "port= is not a port number"},
      {"port=0", false, "port=0 is not a port number"},
      {"port=65536", false, "port=65536"},
      {"port=-1", false, "port=-1"},
      {"port=99999999999999999999", false, "port=99999999999999999999"},
      {"port=80 ", true, ""},  // the INI reader trims blanks
      {"db_port=3306x", false, "db_port=3306x"},
      {"tls_port=https", false, "tls_port=https"},
      {"qr_port=-5", false, "qr_port=-5"},
      {"pbkdf2_iterations=many", false, "pbkdf2_iterations=many is not a whole number"},
      {"wx_poll_seconds=1.5", false, "wx_poll_seconds=1.5"},
      {"mall_session_days=99999999999", false, "mall_session_days=99999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The file is rewritten for every case, so each load sees only that case's line.
    writeFileBytes(file, "[cloud]\n" + c.line + "\n");
    CloudConfig config;
    std::string error;
    // load's result must match ok, and on failure the error must quote the setting as written.
    EXPECT_EQ(config.load(file, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
  }
}

TEST(CloudConfig, ProgramSaysWhatIsWrongAndExitsWithAnError) {
  TempDir dir;
  const auto file = (dir / "deployment.ini").string();
  writeFileBytes(file, "[cloud]\nport=abc\n");
  // A bad value in the file makes the program exit 1 and print the same error text that load
  // gives.
  ProgramRun bad = runCloud("init-schema --config '" + file + "'");
  EXPECT_EQ(bad.exitCode, 1) << bad.output;
  EXPECT_NE(bad.output.find("port=abc is not a port number"), std::string::npos) << bad.output;

  writeFileBytes(file, "[cloud]\nport=28000\n");
  // A bad --port on the command line is a usage error with exit 2, apart from the 1 of a bad file.
  // 12ab shows that digits followed by letters are refused rather than read as 12.
  for (const std::string port : {"abc", "0", "70000", "12ab"}) {
    ProgramRun run = runCloud("serve --config '" + file + "' --port " + port);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("--port " + port + " is not a port number"), std::string::npos)
        << run.output;
  }
}

}  // namespace
