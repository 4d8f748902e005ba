// The delivery list of a day: for each delivery staff member, which
// customers get how much of which product, read from the mall orders copied
// into 订单. What a staff member takes on the round, in the order of the
// addresses so that one street follows the next.
//
// An order is on the list when it is not cancelled (state "13"), the day
// lies inside its first and last delivery day, and the day is not inside
// the stop period the customer asked for. Several orders of one customer
// for the same product make one line.
#pragma once

#include <string>
#include <vector>

#include "data/day_time.h"
#include "data/text_grid.h"

class AppContext;

struct DeliveryLine {
  std::string staffId;  // mall staff id (员工ID)
  std::string customer;
  std::string phone;
  std::string address;  // 城市 + 地址
  std::string goods;
  long long quantity = 0;
};

struct DeliveryList {
  bool ok = false;
  std::string message;  // why it failed
  std::vector<DeliveryLine> lines;
  int pausedOrders = 0;  // orders of the day left out for their stop period
};

// The list of `day` for the staff member with this mall staff id, or for
// every staff member when `staffId` is empty. A staff id that is not digits
// is refused: no record carries such an id.
DeliveryList buildDeliveryList(AppContext& app, DayStamp day, const std::string& staffId);

// Fills a grid with the list: header "配送员", "姓名", "电话", "地址", "品名",
// "数量", one row per line; the staff column shows the staff member's name
// from the staff cache with the mall id ("张三(12)"), or the id alone.
void fillDeliveryGrid(AppContext& app, const DeliveryList& list, TextGrid& grid);
