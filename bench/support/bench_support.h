// Shared by the benchmarks: the running services, clients and seed rows for
// them, and a reporter that prints the ratio of each measured pair after the
// usual table.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cloud_context.h"

class RelayClient;
struct MysqlParams;

// The services started by scripts/bench.sh (MS_DEPLOYMENT); exits with a
// message when they are not running.
CloudContext& benchCloud();
// A new station account for a benchmark run.
std::string benchAccount(const std::string& prefix);
// The station token of a sign-in as a bench account (password "bench1"):
// the relay runs a command only for a signed-in station. benchAccount sets
// it on benchRelay().
std::string benchToken(const std::string& account);

// A relay client for the services, made once.
RelayClient& benchRelay();
// A direct connection's parameters to the services' database server, and
// the ones the relay itself uses for the shared database "hrdb".
MysqlParams benchDbParams(const std::string& user, const std::string& password,
                          const std::string& database);
MysqlParams relayDbParams();

// The 14 fields of a product row as the product cache reads them.
inline constexpr const char* kProductFields =
    "`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
    "`rice4`, `rice5`, `bz`";
// One INSERT of `rows` products 鲜牛奶0.. of the account; bz(i) is row i's
// `bz` text.
std::string productsInsert(const std::string& account, int rows,
                           const std::function<std::string(int)>& bz);

// Runs the registered benchmarks and then prints "A / B = ratio" for each
// pair of benchmark names (real time per iteration).
int runWithRatios(int argc, char** argv,
                  const std::vector<std::pair<std::string, std::string>>& pairs);
