// Shared by the benchmarks: the running services, and a reporter that prints
// the ratio of each measured pair after the usual table.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloud_context.h"

// The services started by scripts/bench.sh (MS_DEPLOYMENT); exits with a
// message when they are not running.
CloudContext& benchCloud();
// A new station account for a benchmark run.
std::string benchAccount(const std::string& prefix);

// Runs the registered benchmarks and then prints "A / B = ratio" for each
// pair of benchmark names (real time per iteration).
int runWithRatios(int argc, char** argv,
                  const std::vector<std::pair<std::string, std::string>>& pairs);
