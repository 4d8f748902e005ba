// The staff and product caches, loaded from the cloud when the main window
// opens and reloaded after changes. Loaders run on worker threads; a loaded
// list replaces the old one whole, so a reader on any thread sees either the
// old list or the new one, never half of a list. Readers take a snapshot.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "station/progress_counter.h"

struct StaffRow {
  std::string id, name, post, pay, tel, address, cer, pass, vip, shop_staff_id;
};

struct ProductRow {
  std::string id, name, spec, com, buy, sales, tockr, tockc, rice1, rice2, rice3, rice4, rice5;
  std::string mallGoodsId;       // first "|" piece of `bz`
  std::string manufacturerCode;  // second piece
};

// How a cache load ended.
enum class CacheLoad {
  Failed,  // the relay read failed: the cache is as it was
  Empty,   // the station has no rows: the cache is empty
  Loaded,  // the cache holds the rows read
};

template <typename Row>
class Cache {
 public:
  using List = std::vector<Row>;

  std::shared_ptr<const List> snapshot() const {
    std::lock_guard lock(mutex_);
    return list_;
  }
  void replace(List rows) {
    auto fresh = std::make_shared<const List>(std::move(rows));
    std::lock_guard lock(mutex_);
    list_ = std::move(fresh);
  }
  std::size_t size() const { return snapshot()->size(); }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const List> list_ = std::make_shared<const List>();
};

using StaffCache = Cache<StaffRow>;
using ProductCache = Cache<ProductRow>;

// The shared progress counter of long-running steps is in station/progress_counter.h.
