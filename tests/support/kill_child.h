// Kill tests: a writer runs in a child process and is killed with SIGKILL at
// a random moment while it writes, as a crash or a power button would end the
// program. The child reports each record it has committed through a pipe, so
// the parent knows which records must have survived.
#pragma once

#include <functional>
#include <random>
#include <string>

// Tells the parent that records 1..n are committed (call it after the commit).
using ReportCommitted = std::function<void(int n)>;

struct KilledWriter {
  int committed = 0;    // the highest number the child reported
  std::string failure;  // empty when the child was killed while writing
};

// Forks; the child runs `writer` (which writes without end, calling report
// after each commit, and ends the process with a non-zero code of its own
// when a write fails). The parent waits until at least `atLeast` records are
// reported, lets the child go on for a random 0..maxDelayMs milliseconds,
// kills it and reaps it.
KilledWriter killWhileWriting(const std::function<void(const ReportCommitted&)>& writer,
                              int atLeast, int maxDelayMs, std::mt19937& random);
