#include "mall/mall_orders.h"

#include <algorithm>
#include <map>

#include "data/prompts.h"
#include "data/record_file.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_client.h"
#include "mall/mall_lists.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

constexpr const char* kOrders = "订单";
constexpr std::size_t kOrderItems = 8;
constexpr std::size_t kDetailItems = 10;

struct StateQuery {
  const char* entry;
  int status;
  const char* stop;  // the "&stop=" value, or null
};

// "申请停送" lists the requests of every state (status 0): a customer may
// ask to pause an order that has no delivery staff yet, and the station
// must answer that request too, so it is listed with those in delivery.
const StateQuery kStates[] = {
    {"订金已付", 1, nullptr}, {"配送中", 4, nullptr}, {"已收货", 6, nullptr},
    {"已完成", 7, nullptr},   {"暂停配送", 4, "2"},   {"申请停送", 0, "1"},
};

const std::vector<std::string> kHeaders = {"ID",   "订单编号", "品名", "姓名",
                                           "电话", "地区",     "住址", "配送员ID"};

// The failure of a seller page, in the user's words.
std::string failureText(const MallAnswer& a) {
  if (a.signInPage) return "商城登录已失效，请重新登录商城";
  return "无法连接商城（" + a.error + "）";
}

}  // namespace

const std::vector<std::string>& MallOrders::stateEntries() {
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> e;
    for (const StateQuery& s : kStates) e.emplace_back(s.entry);
    return e;
  }();
  return entries;
}

MallOrders::MallOrders(AppContext& app, MallHooks hooks)
    : app_(app), hooks_(std::move(hooks)), grid_(kHeaders) {}

MallOrders::RowMark MallOrders::rowMark(int row) const {
  return row >= 1 && static_cast<std::size_t>(row) < marks_.size() ? marks_[row] : RowMark::None;
}

std::string MallOrders::newerOrderNo(const std::string& a, const std::string& b) {
  if (!isDigits(a)) return isDigits(b) ? b : a;
  if (!isDigits(b)) return a;
  if (a.size() != b.size()) return a.size() > b.size() ? a : b;
  return b > a ? b : a;
}

std::string MallOrders::listQuery() const {
  const bool chosen = stateIndex_ >= 0 && stateIndex_ < static_cast<int>(std::size(kStates));
  std::string q = "status=" + std::to_string(chosen ? kStates[stateIndex_].status : 0);
  const std::string staff = text::trim(staffFilter);
  const std::string orderNo = text::trim(orderNoFilter);
  if (isDigits(staff)) q += "&staff=" + staff;
  if (isDigits(orderNo)) q += "&order_num=" + orderNo;
  if (chosen && kStates[stateIndex_].stop) q += std::string("&stop=") + kStates[stateIndex_].stop;
  return q;
}

bool MallOrders::savedLocally(const std::string& orderNo) {
  RecordFile& r = app_.records();
  return r.openTable(kOrders) && r.first() && r.find("订单编号", orderNo);
}

void MallOrders::query() {
  RecordFile& records = app_.records();
  records.openTable(kOrders);
  grid_.clear();
  grid_.setHeaders(kHeaders);
  marks_.assign(1, RowMark::None);

  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  MallAnswer answer = client.orderList(listQuery());
  statusLine_.clear();
  statusColour_ = LineColour::Blue;
  if (answer.ok && !text::trim(answer.text).empty()) deliverCaption_ = "配送";
  const NewOrderWatch::State watch = app_.newOrderWatch().state();
  if (answer.ok && text::trim(answer.text).empty() && watch.flag == 1) {
    // The chosen listing is empty and new orders wait: list the orders in
    // delivery since the last save, to be copied.
    answer =
        client.orderList(watch.savedOrderNo.empty() ? std::string("status=4")
                                                    : "status=4&used_id=" + watch.savedOrderNo);
    deliverCaption_ = "保存";
    statusLine_ = "您有新的订单，请用鼠标右键单机表格弹出保存或配送。";
    statusColour_ = LineColour::Red;
  }
  if (!answer.ok) {
    statusLine_ += failureText(answer);
    statusColour_ = LineColour::Red;
    deliverVisible_ = false;
    return;
  }
  auto orders = mall::splitRecords(text::utf8ToLocal(answer.text), kOrderItems);
  if (!orders) {
    statusLine_ += "商城返回的订单数据不完整，没有列出";
    statusColour_ = LineColour::Red;
    deliverVisible_ = false;
    return;
  }
  statusLine_ += "查询到" + std::to_string(orders->size()) + "条数据";
  fillGrid(std::move(*orders));
  if (stateIndex_ == 0) {
    footLine_ = "B2B商城新订单：" + std::to_string(grid_.dataRowCount()) + "条";
  }
  deliverVisible_ = stateIndex_ == 0;
  if (stateIndex_ == 4) markStoppedRows();
}

std::vector<bool> MallOrders::shown(const std::vector<std::vector<std::string>>& orders) {
  std::vector<bool> show(orders.size(), true);
  if (!unsavedOnly || stateIndex_ != 1) return show;
  RecordFile& records = app_.records();
  // Which order numbers are already in 订单, asked in a few runs of one
  // query through the index of 订单编号, so the filter stays quick on a
  // file of years.
  std::vector<std::string> numbers;
  numbers.reserve(orders.size());
  for (const auto& order : orders) numbers.push_back(order[kOrderNo]);
  std::optional<std::vector<bool>> saved;
  if (records.openTable(kOrders)) saved = records.valuesPresent("订单编号", numbers);
  for (std::size_t i = 0; i < orders.size(); ++i) {
    show[i] =
        !(saved ? (*saved)[i] : records.first() && records.find("订单编号", orders[i][kOrderNo]));
  }
  return show;
}

void MallOrders::fillGrid(const std::vector<std::vector<std::string>>& orders) {
  const std::vector<bool> show = shown(orders);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (show[i]) rows.push_back(orders[i]);
  setRows(std::move(rows));
}

void MallOrders::fillGrid(std::vector<std::vector<std::string>>&& orders) {
  const std::vector<bool> show = shown(orders);
  std::vector<std::vector<std::string>> rows;
  rows.reserve(orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i)
    if (show[i]) rows.push_back(std::move(orders[i]));
  setRows(std::move(rows));
}

void MallOrders::setRows(std::vector<std::vector<std::string>> rows) {
  // The rows go in as one block: the view hears of them once.
  grid_.setRowCount(1);
  grid_.appendRows(std::move(rows));
  marks_.assign(static_cast<std::size_t>(grid_.rowCount()), RowMark::None);
}

void MallOrders::markStoppedRows() {
  RecordFile& records = app_.records();
  for (int row = 1; row < grid_.rowCount(); ++row) {
    if (!records.first() || !records.find("订单编号", grid_.cell(row, kOrderNo))) continue;
    marks_[row] =
        records.read("停送日期").empty() ? RowMark::StopWithoutDates : RowMark::StopWithDates;
  }
}

void MallOrders::newOrderArrived() {
  query();
  deliverVisible_ = true;
}

// ---- saving --------------------------------------------------------------------

int MallOrders::linesSaved(const std::string& orderId, const std::string& orderNo,
                           const std::string& goods) {
  RecordFile& r = app_.records();
  int n = 0;
  if (!r.first()) return 0;
  while (r.find("订单编号", orderNo)) {
    if (r.read(1) == orderId && r.read(3) == goods) ++n;
    if (!r.next()) break;
  }
  return n;
}

std::string MallOrders::unitPrice(const std::string& goodsId) const {
  const auto products = app_.productCache().snapshot();
  for (const ProductRow& p : *products) {
    if (!p.mallGoodsId.empty() && p.mallGoodsId == goodsId) return p.sales;
  }
  return {};
}

bool MallOrders::copyOrder(MallClient& client, const ListedOrder& order, std::string* why) {
  const MallAnswer detail = client.orderDetail(order.id);
  if (!detail.ok) {
    *why = failureText(detail);
    return false;
  }
  const auto lines = mall::splitRecords(text::utf8ToLocal(detail.text), kDetailItems);
  if (!lines || lines->empty()) {
    *why = lines ? "商城没有返回订单明细" : "订单明细不完整";
    return false;
  }
  for (const auto& line : *lines) {
    if (line[0] != order.id) {
      *why = "订单明细与订单不符";
      return false;
    }
  }
  RecordFile& records = app_.records();
  if (!records.openTable(kOrders)) {
    *why = "本地订单文件打不开";
    return false;
  }
  // A line is saved once: an order's lines of one goods item (the same
  // 订单ID, 订单编号 and 产品编号) are in 订单 as often as the detail
  // lists them, whatever was saved before.
  std::map<std::string, int> listed;
  for (const auto& line : *lines) {
    const int nth = ++listed[line[0] + "\n" + line[1] + "\n" + line[2]];
    if (nth <= linesSaved(line[0], line[1], line[2])) continue;
    records.selectTable(kOrders);
    const bool added = records.append(
        {line[0], line[1], line[2], line[3], line[4], line[5], line[6], line[7], line[8], line[9],
         order.name, order.tel, order.area, order.address, order.mallStaff, unitPrice(line[2])});
    if (!added) {
      *why = "写入本地订单文件失败";
      return false;
    }
  }
  return true;
}

std::string MallOrders::assignmentSummary(const std::vector<ListedOrder>& orders) {
  // In the order the staff first appear in the listing.
  std::vector<std::pair<const ListedOrder*, int>> perStaff;
  for (const ListedOrder& o : orders) {
    auto it = std::find_if(perStaff.begin(), perStaff.end(),
                           [&](const auto& p) { return p.first->mallStaff == o.mallStaff; });
    if (it == perStaff.end()) {
      perStaff.emplace_back(&o, 1);
    } else {
      ++it->second;
    }
  }
  std::string text = "将把" + std::to_string(orders.size()) + "个订单交给以下配送员：";
  for (const auto& [o, count] : perStaff) {
    text += "\n" + o->staffName + "（商城ID " + o->mallStaff + "）：" + std::to_string(count) +
            "个订单";
  }
  return text + "\n交给商城后不能撤回，确定配送吗？";
}

bool MallOrders::save() {
  Prompts& prompts = app_.prompts();
  if (!checkDuty(prompts, app_.session().role, Duty::HandleMallOrders)) return false;
  const int rows = grid_.dataRowCount();
  if (rows == 0) {
    prompts.message("没有数据保存啥？");
    return false;
  }
  const bool assign = deliverCaption_ == "配送";
  const auto staff = app_.staffCache().snapshot();
  // The orders are taken from the grid here, before the first request, and
  // only this copy is used: the listing may be refreshed while the save
  // waits on the mall, and every order must go out with its own row's staff.
  // Every row is checked before anything is sent, so a refusal leaves the
  // mall and the local file as they were.
  std::vector<ListedOrder> orders;
  orders.reserve(static_cast<std::size_t>(rows));
  for (int row = 1; row <= rows; ++row) {
    ListedOrder o{grid_.cell(row, kId),
                  grid_.cell(row, kOrderNo),
                  grid_.cell(row, kName),
                  grid_.cell(row, kTel),
                  grid_.cell(row, kArea),
                  grid_.cell(row, kAddress),
                  grid_.cell(row, kStaff),
                  {},
                  {}};
    const std::string who = "订单号：" + o.id + "姓名：" + o.name;
    if (o.mallStaff.empty() || o.mallStaff == "0") {
      prompts.message(who + "未设置配送员，请设置配送员");
      return false;
    }
    if (assign) {
      for (const StaffRow& s : *staff) {
        if (s.shop_staff_id == o.mallStaff) {
          o.stationStaff = s.id;
          o.staffName = s.name;
        }
      }
      if (o.stationStaff.empty()) {
        prompts.message(who + "的配送员（商城ID " + o.mallStaff +
                        "）不在本站员工资料中，请重新设置配送员");
        return false;
      }
    }
    orders.push_back(std::move(o));
  }
  // Telling the mall who delivers cannot be taken back: the user sees how
  // many orders each staff member gets before anything is sent.
  if (assign && !prompts.okCancel(assignmentSummary(orders))) return false;

  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  std::vector<std::string> failed;
  std::string newest = app_.settings().get(setting::kMallLastOrderNo);
  std::size_t handled = 0;
  {
    // Stopping between two orders is safe: the next save repeats what was
    // not done, and lines already copied are not copied again.
    ProgressCounter& progress = app_.progress();
    ProgressCounter::Run step(progress, rows, "正在保存商城订单", /*stoppable=*/true);
    for (const ListedOrder& o : orders) {
      if (progress.stopRequested()) break;
      ++handled;
      progress.set(static_cast<long>(handled), "正在保存商城订单：" + o.orderNo + " " + o.name);
      std::string why;
      if (!isDigits(o.id) || !isDigits(o.mallStaff)) {
        why = "订单ID或配送员ID不是数字";
      } else if (assign) {
        const MallAnswer a = client.assignOrder(o.id, o.stationStaff);
        if (!a.ok) {
          why = failureText(a);
        } else if (text::trim(a.text) != "1") {
          why = "商城没有确认配送员";
        }
      }
      if (why.empty() && copyOrder(client, o, &why)) {
        newest = newerOrderNo(newest, o.orderNo);
        continue;
      }
      failed.push_back("订单号：" + o.id + "姓名：" + o.name + "（" + why + "）");
    }
  }
  if (handled < orders.size()) {
    // Stopped by the user: the flag stays up and "配送" stays, so the rest
    // is saved next time.
    deliverVisible_ = true;
    const std::size_t saved = handled - failed.size();
    std::string text = "保存已停止：已保存" + std::to_string(saved) + "个订单，其余" +
                       std::to_string(orders.size() - saved) + "个订单下次保存时再保存。";
    for (const std::string& f : failed) text += "\n" + f;
    prompts.message(text);
    return false;
  }
  if (!failed.empty()) {
    deliverVisible_ = true;
    std::string text = "以下订单没有保存完整，请再次保存：";
    for (const std::string& f : failed) text += "\n" + f;
    prompts.message(text);
    return false;
  }
  // Never backwards: a listing of older orders saved again leaves the
  // number of the newest order known.
  app_.settings().set(setting::kMallLastOrderNo, newest);
  app_.newOrderWatch().lower();
  if (hooks_.startNewOrderPoller) hooks_.startNewOrderPoller();
  prompts.message("订单信息已经同步到本地！");
  deliverVisible_ = false;
  query();
  return true;
}

// ---- stop requests and stop dates -----------------------------------------------

void MallOrders::answerStop(bool approve) {
  Prompts& prompts = app_.prompts();
  if (!checkDuty(prompts, app_.session().role, Duty::HandleMallOrders)) return;
  if (stateIndex_ != 5 || !grid_.hasCurrentDataRow()) return;
  const int row = grid_.currentRow();
  const std::string id = grid_.cell(row, kId);
  if (!isDigits(id)) {
    prompts.message("订单ID不是数字：" + id);
    return;
  }
  // The mall takes an answer once: a slip of the menu is asked about first.
  if (!prompts.okCancel(std::string("确定") + (approve ? "同意" : "拒绝") + "订单" +
                        grid_.cell(row, kOrderNo) + "（" + grid_.cell(row, kName) +
                        "）的停送申请吗？答复后不能撤回。")) {
    return;
  }
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const MallAnswer a = client.answerStop(id, approve);
  if (!a.ok) {
    prompts.message(failureText(a));
    return;
  }
  if (text::trim(a.text) != "1") {
    prompts.message("商城没有确认，请稍后再试");
    return;
  }
  prompts.message(approve ? "通过！" : "拒绝停送！");
  query();
}

void MallOrders::fetchStopDates() {
  Prompts& prompts = app_.prompts();
  if (!checkDuty(prompts, app_.session().role, Duty::HandleMallOrders)) return;
  if (!grid_.hasCurrentDataRow()) {
    prompts.message("请选择要更新的数据");
    return;
  }
  const int row = grid_.currentRow();
  const std::string id = grid_.cell(row, kId);
  const std::string orderNo = grid_.cell(row, kOrderNo);
  if (!isDigits(id)) {
    prompts.message("订单ID不是数字：" + id);
    return;
  }
  if (!savedLocally(orderNo)) {
    prompts.message("本地没有这个订单，请先保存订单");
    return;
  }
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const MallAnswer a = client.stopDates(id);
  if (!a.ok) {
    prompts.message(failureText(a));
    return;
  }
  const std::string dates = text::trim(text::utf8ToLocal(a.text));
  if (dates.empty()) {
    prompts.message("商城没有这个订单的停送日期");
    return;
  }
  if (!mall::parseStopDates(dates)) {
    prompts.message("商城返回的停送日期格式有误：" + dates);
    return;
  }
  // Every line of the order carries the period.
  RecordFile& records = app_.records();
  bool written = true;
  records.first();
  while (records.find("订单编号", orderNo)) {
    written = records.write("停送日期", kOrders, dates) && written;
    if (!records.next()) break;
  }
  prompts.message(written ? "更新成功！" : "写入停送日期失败");
  if (stateIndex_ == 4) markStoppedRows();
}

// ---- the right mouse button ----------------------------------------------------

MallOrders::Menu MallOrders::rightClick(const StaffPicker& pickStaff) {
  if (!grid_.hasCurrentDataRow()) return Menu::None;
  if (grid_.currentColumn() == kStaff) {
    changeStaff(pickStaff);
    return Menu::None;
  }
  if (unsavedOnly && stateIndex_ == 1) {
    deliverCaption_ = "保存";
    deliverVisible_ = true;
    return Menu::Orders;
  }
  if (deliverVisible_) return Menu::Orders;
  if (stateIndex_ == 5) return Menu::StopRequests;
  if (stateIndex_ == 4) return Menu::UpdateOrders;
  return Menu::None;
}

void MallOrders::changeStaff(const StaffPicker& pickStaff) {
  Prompts& prompts = app_.prompts();
  if (!checkDuty(prompts, app_.session().role, Duty::HandleMallOrders)) return;
  if (!grid_.hasCurrentDataRow()) return;
  // The order is named by its id from here on: the question and the picker
  // wait for the user, and the row may hold another order by then.
  const int row = grid_.currentRow();
  const std::string id = grid_.cell(row, kId);
  // "0" is the mall's "nobody yet": only a set staff member is asked about.
  const std::string current = grid_.cell(row, kStaff);
  if (!current.empty() && current != "0" && !prompts.okCancel("确定要更改配送员吗？")) return;
  if (!isDigits(id)) {
    prompts.message("订单ID不是数字：" + id);
    return;
  }
  const auto picked = pickStaff ? pickStaff() : std::nullopt;
  if (!picked) return;  // cancelled: nothing is sent
  // The staff list's last column is the mall staff id.
  const std::string mallId = picked->size() >= 10 ? text::trim((*picked)[9]) : std::string();
  const std::string name = picked->size() >= 2 ? (*picked)[1] : std::string();
  if (!isDigits(mallId)) {
    prompts.message(name + "没有商城员工ID，请先在员工资料中填写");
    return;
  }
  if (grid_.findRow(kId, id) < 1) {
    prompts.message("订单（ID " + id + "）已不在列表中，配送员没有更改");
    return;
  }
  MallClient client(app_.http(), app_.deployment().mallBase, app_.mall());
  const MallAnswer a = client.updateStaff(id, mallId);
  if (!a.ok) {
    prompts.message(failureText(a));
    return;
  }
  if (text::trim(a.text) != "1") {
    prompts.message("商城没有确认，配送员没有更改");
    return;
  }
  const int listed = grid_.findRow(kId, id);
  if (listed >= 1) grid_.setCell(listed, kStaff, mallId);
  prompts.message("修改成功");
}
