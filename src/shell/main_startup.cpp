#include "shell/main_startup.h"

#include <QString>
#include <QSysInfo>
#include <chrono>
#include <filesystem>

#include "data/atomic_file.h"
#include "data/deployment.h"
#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/numbers.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "shell/account_client.h"
#include "shell/session.h"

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

// "835" → hours "8", minutes "35": the last two characters are the minutes.
void splitTime(const std::string& t, std::string& hours, std::string& minutes) {
  hours = t.size() > 2 ? t.substr(0, t.size() - 2) : std::string();
  minutes = t.size() > 2 ? t.substr(t.size() - 2) : t;
}

}  // namespace

std::string noticeText(AccountClient& account) {
  JsonReader json;
  std::string text = "欢迎使用澜汐禾岚！";
  if (json.parse(account.call("notice"))) text += json.getText("msg[0].content");
  return text;
}

// A column may rightly be empty (a staff member without a mall id yet, a
// product without custom prices), so a row's fields are read with their
// empty ones; a row whose fields don't add up to the count is left empty.
// Dropping every row with an empty column would hide such staff and
// products, and the goods synchronisation would insert them again each time.
StaffRow staffRowFrom(const std::string& row, bool* complete) {
  const auto f = text::splitKeepEmpty(row, "*&*");
  if (complete) *complete = f.size() == 11;
  if (f.size() != 11) return {};
  // Field 9 (the owning account) is not kept.
  return {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[9], f[10]};
}

ProductRow productRowFrom(const std::string& row, bool* complete) {
  const auto f = text::splitKeepEmpty(row, "*&*");
  if (complete) *complete = f.size() == 14;
  if (f.size() != 14) return {};
  ProductRow p{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12],
               {}, {}};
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
  return loadCache(relay, "product", kProductFields, "milkname", account, cache,
                   "正在加载产品信息", progress,
                   [](const std::string& row) { return productRowFrom(row); });
}

OrderTimeWindow::OrderTimeWindow(const Session& session) {
  const std::string startPiece = session.workhoursPiece(2);
  const std::string endPiece = session.workhoursPiece(3);
  // Without both times there is no window to watch (the quotes of the value
  // would otherwise be taken for times).
  configured_ = num::isNumber(startPiece) && num::isNumber(endPiece);
  if (!configured_) {
    status_ = "允许修改订单时间段：未设置";
    return;
  }
  std::string sh, sm, eh, em;
  splitTime(startPiece, sh, sm);
  splitTime(endPiece, eh, em);
  status_ = "允许修改订单时间段：" + sh + "点" + sm + "分 至 " + eh + "点" + em + "分";
  start_ = static_cast<int>(num::readWhole(sh) * 60 + num::readWhole(sm));
  end_ = static_cast<int>(num::readWhole(eh) * 60 + num::readWhole(em));
}

bool OrderTimeWindow::isOpenAt(const LocalDateTime& now) const {
  if (!configured_) return true;
  const int m = now.hour * 60 + now.minute;
  return start_ < m && m < end_;
}

OrderTimeWatcher::OrderTimeWatcher(Session& session, const Clock& clock, Wait wait)
    : session_(session), clock_(clock), window_(session), wait_(std::move(wait)) {}

OrderTimeWatcher::~OrderTimeWatcher() { stop(); }

bool OrderTimeWatcher::checkOnce() {
  if (window_.isOpenAt(clock_.now())) return true;
  session_.orderEntryAllowed = false;
  return false;
}

void OrderTimeWatcher::start() {
  if (!window_.configured() || running_) return;
  running_ = true;
  thread_ = std::thread([this] {
    // The first check happens at once, whatever comes after.
    while (checkOnce() && !stop_) {
      if (wait_) {
        wait_();
      } else {
        for (int i = 0; i < 10 && !stop_; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    }
    running_ = false;
  });
}

void OrderTimeWatcher::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

int prefetchPictures(HttpAccess& http, const Deployment& deployment,
                     const std::string& stationFolder, const ProductCache& products,
                     const std::atomic<bool>* stop) {
  int written = 0;
  auto list = products.snapshot();
  for (const ProductRow& p : *list) {
    if (stop && *stop) break;
    // Ids become file names: only digits.
    if (!isDigits(p.id)) continue;
    const std::string path = stationFolder + "/image/" + p.id + "-1.jpg";
    if (std::filesystem::exists(path)) continue;
    HttpRequest req;
    req.url = deployment.staffSiteBase + "/uploads/lxdz/" + p.id + ".jpg";
    req.completeHeaders = false;
    req.cancel = stop;
    HttpReply reply;
    std::string bytes = http.fetch(req, &reply);
    // Only a picture: an error page must not become a file.
    if (bytes.empty() || reply.statusCode != 200) continue;
    if (files::writeAtomically(path, bytes, 0644)) ++written;
  }
  return written;
}

PublicAddress publicAddress(HttpAccess& http, const Deployment& deployment) {
  auto get = [&](const std::string& url) {
    HttpRequest req;
    req.url = url;
    return text::utf8ToLocal(http.fetchWithStatus(req));
  };
  const std::string base = deployment.ipLookupBase;
  const std::string front = get(base + "/");
  std::string inner = text::textBetween(front, "<iframe src=#引号", "#引号 rel=#引号nofollow#引号 width");
  if (inner.empty()) return {};
  if (inner.rfind("http://", 0) != 0 && inner.rfind("https://", 0) != 0) {
    inner = base + (inner.front() == '/' ? "" : "/") + inner;
  }
  const std::string page = get(inner);
  return {text::textBetween(page, "您的IP地址是：", "</title>"),
          text::textBetween(page, "来自：", "\r\n</p>")};
}

std::string operatingSystemName() {
  const QString arch = QSysInfo::currentCpuArchitecture();
  const bool is64 = arch.contains("64");
  return QSysInfo::prettyProductName().toStdString() + (is64 ? " x64" : " x86");
}
