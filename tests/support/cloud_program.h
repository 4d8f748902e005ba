// Runs the station-cloud program of the build with a command line, for the
// tests of its admin commands. Only targets that define STATION_CLOUD_PROGRAM
// include it.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

#include "support/temp_dir.h"

struct ProgramRun {
  int exitCode = -1;   // -1 when ended by a signal (an uncaught exception aborts)
  std::string output;  // both outputs
};

// station-cloud with the arguments and, when given, `input` on its standard
// input.
inline ProgramRun runCloud(const std::string& args,
                           const std::optional<std::string>& input = std::nullopt) {
  static TempDir dir;
  static int runs = 0;
  std::string cmd = std::string("'") + STATION_CLOUD_PROGRAM + "' " + args + " 2>&1";
  if (input) {
    const std::string file = (dir / ("stdin" + std::to_string(runs++))).string();
    writeFileBytes(file, *input);
    cmd += " <'" + file + "'";
  }
  FILE* pipe = ::popen(cmd.c_str(), "r");
  ProgramRun run;
  if (!pipe) return run;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}
