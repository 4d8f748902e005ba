#include "station/cache_loaders.h"

#include "data/relay_client.h"
#include "data/text.h"

namespace {

const char* kStaffFields =
    "`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, `pass`, `milkuser`, `vip`, "
    "`shop_staff_id`";
const char* kProductFields =
    "`id`, `name`, `spec`, `com`, `buy`, `sales`, `tockr`, `tockc`, `rice1`, `rice2`, `rice3`, "
    "`rice4`, `rice5`, `bz`";

// Splits the reply into rows and fills one entry per row with `fill`. A
// failed read leaves the cache as it was; a read of no rows empties it (the
// station really has none, for example after its last row was deleted).
template <typename Row, typename Fill>
CacheLoad loadCache(RelayClient& relay, const char* table, const char* fields, const char* owner,
                    const std::string& account, Cache<Row>& cache, const std::string& caption,
                    const LoadProgress& progress, Fill fill) {
  const RelayRead reply =
      relay.query("hrdb", table, fields, std::string("`") + owner + "`=" + sqlQuote(account));
  if (!reply) return CacheLoad::Failed;
  const auto rows = text::splitNonEmpty(text::utf8ToLocal(reply.text), "<br>");
  if (rows.empty()) {
    cache.replace({});
    return CacheLoad::Empty;
  }
  std::vector<Row> list(rows.size());
  const long total = static_cast<long>(rows.size());
  for (long i = 0; i < total; ++i) {
    if (progress) progress(i + 1, total, caption);
    list[static_cast<std::size_t>(i)] = fill(rows[static_cast<std::size_t>(i)]);
  }
  cache.replace(std::move(list));
  return CacheLoad::Loaded;
}

}  // namespace

// A column may rightly be empty (a staff member without a mall id yet, a
// product without custom prices), so a row's fields are read with their
// empty ones, and as stored (the relay's escapes undone); a row whose fields
// don't add up to the count is left empty.
// Dropping every row with an empty column would hide such staff and
// products, and the goods synchronisation would insert them again each time.
StaffRow staffRowFrom(const std::string& row, bool* complete) {
  const auto f = RelayClient::splitRow(row);
  if (complete) *complete = f.size() == 11;
  if (f.size() != 11) return {};
  // Field 9 (the owning account) is not kept.
  return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[9], f[10]};
}

ProductRow productRowFrom(const std::string& row, bool* complete) {
  const auto f = RelayClient::splitRow(row);
  if (complete) *complete = f.size() == 14;
  if (f.size() != 14) return {};
  ProductRow p{f[0], f[1], f[2],  f[3],  f[4],  f[5], f[6], f[7],
               f[8], f[9], f[10], f[11], f[12], {},   {}};
  // `bz`: mall goods id "|" manufacturer code; a missing piece is empty.
  const std::size_t bar = f[13].find('|');
  p.mallGoodsId = f[13].substr(0, bar);
  if (bar != std::string::npos) {
    std::string rest = f[13].substr(bar + 1);
    p.manufacturerCode = rest.substr(0, rest.find('|'));
  }
  return p;
}

CacheLoad loadStaffCache(RelayClient& relay, const std::string& account, StaffCache& cache,
                         const LoadProgress& progress) {
  return loadCache(relay, "staff", kStaffFields, "milkuser", account, cache, "正在加载员工信息",
                   progress, [](const std::string& row) { return staffRowFrom(row); });
}

CacheLoad loadProductCache(RelayClient& relay, const std::string& account, ProductCache& cache,
                           const LoadProgress& progress) {
  return loadCache(relay, "product", kProductFields, "milkname", account, cache, "正在加载产品信息",
                   progress, [](const std::string& row) { return productRowFrom(row); });
}
