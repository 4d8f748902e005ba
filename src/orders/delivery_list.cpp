/*
 * Builds one day's delivery lines from the local 订单 table in a single filtered read, then turns
 * them into grid rows. buildDeliveryList checks the staff id and opens the table. It drops
 * cancelled, other-staff, out-of-day and paused orders. Repeats are merged through a map from
 * their key to their index in lines, and the result is sorted by staff and round. fillDeliveryGrid
 * only formats a list that is already built, naming staff from a snapshot of the staff cache.
 */
#include "orders/delivery_list.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "data/numbers.h"
#include "data/record_file.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "mall/mall_lists.h"
#include "station/app_context.h"

namespace {

constexpr const char* kOrders = "订单";
constexpr const char* kCancelled = "13";
// Fields of 订单 the list reads.
constexpr int kNameField = 4, kQuantityField = 5, kFirstField = 7, kLastField = 8,
              kStatusField = 10, kCustomerField = 11, kPhoneField = 12, kCityField = 13,
              kAddressField = 14, kStaffField = 15, kStopField = 17;

// True only when the stop text parses and the day lies inside its period, both ends included; an
// empty or unparsable text never pauses an order.
bool pausedOn(const std::string& stopDates, long long day) {
  if (stopDates.empty()) return false;
  const auto period = mall::parseStopDates(stopDates);
  return period && period->from.seconds <= day && day <= period->to.seconds;
}

}  // namespace

DeliveryList buildDeliveryList(AppContext& app, DayStamp day, const std::string& staffId) {
  DeliveryList list;
  const std::string staff = text::trim(staffId);
  if (!staff.empty() && !isDigits(staff)) {
    list.message = "配送员ID应为数字：" + staff;
    return list;
  }
  RecordFile& records = app.records();
  if (!records.openTable(kOrders)) {
    list.message = "本地订单文件打不开";
    return list;
  }
  // Only an order whose last day is on or after the day can count; the
  // 10-digit stamps of today's dates compare as texts, through the index
  // on 结束日期 (before 2001 every record is read).
  const long long d = day.seconds;
  const std::string lowest = std::to_string(d);
  std::optional<RecordFile::AtLeast> from;
  // The index bound is set only for a ten-digit stamp; otherwise from stays empty and every record
  // is read and filtered below.
  if (d >= 1000000000 && d <= 9999999999) from = RecordFile::AtLeast{"结束日期", lowest};
  using Key = std::tuple<std::string, std::string, std::string, std::string, std::string>;
  std::map<Key, std::size_t> lineOf;
  const bool read = records.forEachRecord(
      {kNameField, kQuantityField, kFirstField, kLastField, kStatusField, kCustomerField,
       kPhoneField, kCityField, kAddressField, kStaffField, kStopField},
      [&](const std::vector<std::string>& v) {
        // v holds the requested fields in the listed order: v[4] is the state, v[9] the staff id,
        // v[2] and v[3] the first and last day, v[10] the stop dates.
        if (v[4] == kCancelled) return;
        if (!staff.empty() && v[9] != staff) return;
        if (num::readWhole(v[2]) > d || num::readWhole(v[3]) < d) return;
        // A paused order is counted in pausedOrders but gets no line.
        if (pausedOn(v[10], d)) {
          ++list.pausedOrders;
          return;
        }
        DeliveryLine line{v[9], v[5], v[6], v[7] + v[8], v[0], num::readWhole(v[1])};
        Key key{line.staffId, line.address, line.customer, line.phone, line.goods};
        // emplace keeps the first index for a key, so a second order with the same staff, address,
        // customer, phone and goods only adds its quantity: 2 and 3 become one line of 5.
        const auto [it, fresh] = lineOf.emplace(key, list.lines.size());
        if (fresh) {
          list.lines.push_back(std::move(line));
        } else {
          list.lines[it->second].quantity += line.quantity;
        }
      },
      from);
  // A failed read also drops the partial lines, so a list that is not ok carries none.
  if (!read) {
    list.message = "本地订单文件读取失败";
    list.lines.clear();
    return list;
  }
  // stable_sort keeps read order among lines equal in staff, address and customer, such as two
  // goods of one customer.
  std::stable_sort(list.lines.begin(), list.lines.end(),
                   [](const DeliveryLine& a, const DeliveryLine& b) {
                     // Staff ids as numbers (9 before 10), then the round.
                     if (a.staffId.size() != b.staffId.size())
                       return a.staffId.size() < b.staffId.size();
                     return std::tie(a.staffId, a.address, a.customer) <
                            std::tie(b.staffId, b.address, b.customer);
                   });
  list.ok = true;
  return list;
}

void fillDeliveryGrid(AppContext& app, const DeliveryList& list, TextGrid& grid) {
  grid.setRowCount(1);
  grid.setHeaders({"配送员", "姓名", "电话", "地址", "品名", "数量"});
  std::map<std::string, std::string> names;
  const auto staff = app.staffCache().snapshot();
  for (const StaffRow& s : *staff)
    if (!s.shop_staff_id.empty()) names[s.shop_staff_id] = s.name;
  for (const DeliveryLine& line : list.lines) {
    const auto name = names.find(line.staffId);
    const std::string who =
        name == names.end() ? line.staffId : name->second + "(" + line.staffId + ")";
    grid.addRow(
        {who, line.customer, line.phone, line.address, line.goods, std::to_string(line.quantity)});
  }
}
