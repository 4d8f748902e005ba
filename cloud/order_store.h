// The shops' orders on the mall, in the database "mall". An order is a
// household's subscription: who ordered, where it goes, which delivery staff
// member brings it (a mall member id), its state and its stop request; its
// lines say which goods, how many a day, the deposit and the first and last
// delivery day (day stamps, as the seller interface speaks them).
//
// Order states (the numbers the seller pages filter by):
//   1 订金已付  deposit paid, no delivery staff confirmed yet
//   4 配送中    in delivery (the station assigned and saved it)
//   6 已收货    received
//   7 已完成    completed
//   13 已取消   cancelled (the statistics leave it out)
// Stop requests: 0 none, 1 asked by the customer, 2 approved (delivery
// paused), 3 refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

class CloudContext;
class MysqlConnection;
class StoreConnection;

struct MallOrderLine {
  long goodsId = 0;
  std::string goodsName;      // of the goods table, when read
  long quantity = 1;          // per delivery day
  std::string deposit = "0";  // decimal text, exact
  long long firstDay = 0;     // day stamps
  long long lastDay = 0;
};

struct MallOrder {
  long id = 0;
  int shopId = 0;
  std::string orderSn;  // digits: the day it was placed and a running number
  std::string consignee, tel, area, address;
  long buyerId = 0;
  long staffId = 0;       // mall member id of the delivery staff member, 0 none
  long transportNum = 0;  // the station's staff id, told when it assigned
  int status = 1;
  int stopRequest = 0;
  long long stopAsked = 0, stopFrom = 0, stopTo = 0;  // day stamps, 0 none
  std::vector<MallOrderLine> lines;
};

// What a listing asks for: state 0 means every state; the other filters
// apply when set.
struct OrderFilter {
  int status = 0;
  std::optional<long> staffId;
  std::optional<std::string> orderSn;
  std::optional<int> stopRequest;
  std::optional<std::string> newerThan;  // order numbers after this one
};

class OrderStore {
 public:
  explicit OrderStore(CloudContext& ctx) : ctx_(ctx) {}

  // Creates the tables of orders and order lines; safe to run again. Tables
  // of the first layout (which never held an order) are replaced.
  static bool createTables(MysqlConnection& admin, std::string* error);

  // Places an order with its lines (one transaction); the order number is
  // made here. The order's id and number, nothing on failure.
  std::optional<MallOrder> placeOrder(MallOrder order, std::string* error = nullptr);
  // The shop's latest order number, empty when it has none; nothing on
  // failure.
  std::optional<std::string> latestOrderSn(int shopId);
  // The shop's orders that pass the filter, oldest first, with their lines;
  // nothing on failure.
  std::optional<std::vector<MallOrder>> listOrders(int shopId, const OrderFilter& filter);
  // One order of the shop with its lines; nothing when it is not the shop's.
  std::optional<MallOrder> order(int shopId, long orderId);
  // The shop's order by number.
  std::optional<MallOrder> orderBySn(int shopId, const std::string& orderSn);

  // The station confirms the delivery staff of a new order: it goes into
  // delivery. True when the order is the shop's and is new or already in
  // delivery.
  bool assign(int shopId, long orderId, long stationStaffId);
  // Another delivery staff member (a staff member of the same shop) for an
  // order of the shop.
  bool changeStaff(int shopId, long orderId, long memberId);
  // A customer asks to pause delivery from..to (day stamps), on `asked`.
  bool requestStop(int shopId, long orderId, long long asked, long long from, long long to);
  // The station approves (true) or refuses a pending stop request.
  bool answerStop(int shopId, long orderId, bool approve);
  // Sets an order's state (the operator's or the customer's doing).
  bool setStatus(int shopId, long orderId, int status);

  // The lines of the shop's orders whose delivery days meet [from, to],
  // with their order's number, state and staff (cancelled ones too: the
  // caller reads the state).
  struct SoldLine {
    long orderId = 0;
    std::string orderSn;
    MallOrderLine line;
    int status = 0;
    long staffId = 0;
  };
  std::optional<std::vector<SoldLine>> soldLines(int shopId, long long from, long long to);

 private:
  bool readLines(StoreConnection& c, std::vector<MallOrder>& orders);

  CloudContext& ctx_;
};
