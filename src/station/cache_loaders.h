// The station's staff and product caches, loaded through the relay when the
// main window opens and again after every change.
#pragma once

#include <functional>
#include <string>

#include "station/caches.h"

class RelayClient;

// Progress of a cache load: (done, total, caption).
using LoadProgress = std::function<void(long done, long total, const std::string& caption)>;

// Loads the station's staff (11 fields per row) or products (14 fields per
// row) through the relay. One entry per reply row, empty columns kept as
// empty texts; a row with a different field count stays an empty entry.
CacheLoad loadStaffCache(RelayClient& relay, const std::string& account, StaffCache& cache,
                         const LoadProgress& progress = {});
CacheLoad loadProductCache(RelayClient& relay, const std::string& account, ProductCache& cache,
                           const LoadProgress& progress = {});
// The row rules on their own (rows already converted from the reply).
StaffRow staffRowFrom(const std::string& row, bool* complete = nullptr);
ProductRow productRowFrom(const std::string& row, bool* complete = nullptr);
