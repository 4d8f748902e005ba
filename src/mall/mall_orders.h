// The mall orders tab: the listing of the mall's orders by state in the grid
// "订单管理高级表格", assigning new orders to delivery staff and copying
// orders into the local record file 订单 (where the statistics find them),
// customers' stop requests, their stop dates, and changing the delivery
// staff member of a listed order.
//
// What the save promises: "b2b"/"order_no" moves, the new-order flag goes
// down and "配送" hides only when every listed order was assigned (the mall
// answered "1"), its detail was read whole and every detail line is in 订单.
// Otherwise the orders that failed are named and the next save repeats the
// whole list; lines already in 订单 (same 订单ID, 订单编号 and 产品编号, as
// many as the order lists) are never added again, so a repeat counts
// nothing twice. That is also why the save may be stopped between two
// orders: what was not done is done by the next save.
//
// The actions that wait (on the mall, on a question or on the staff picker)
// take what they need from the grid before their first wait and name orders
// by their ids afterwards: the listing may have been refreshed meanwhile.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/text_grid.h"
#include "mall/mall_hooks.h"

class AppContext;
class MallClient;

class MallOrders {
 public:
  // The grid's columns.
  enum Column { kId = 0, kOrderNo, kGoods, kName, kTel, kArea, kAddress, kStaff, kColumns };
  // The entries of "订单管理全部状态组合框".
  static const std::vector<std::string>& stateEntries();

  // How a listed row is marked in the "暂停配送" listing.
  enum class RowMark { None, StopWithoutDates, StopWithDates };
  // The pop-up menu a right click offers.
  enum class Menu { None, Orders, StopRequests, UpdateOrders };
  enum class LineColour { Blue, Red };

  // `pickStaff` opens the staff picker (target "订单管理高级表格") and gives
  // the chosen row's cells, nothing when cancelled.
  using StaffPicker = std::function<std::optional<std::vector<std::string>>()>;

  MallOrders(AppContext& app, MallHooks hooks);

  TextGrid& grid() { return grid_; }

  // ---- the controls ------------------------------------------------------
  int stateIndex() const { return stateIndex_; }
  void setStateIndex(int index) { stateIndex_ = index; }
  std::string orderNoFilter;  // "订单管理编辑框"
  std::string staffFilter;    // "订单配送员ID编辑框"
  bool unsavedOnly = false;   // "筛选未保存过的订单"

  // ---- what the window shows ----------------------------------------------
  const std::string& deliverCaption() const { return deliverCaption_; }  // "配送" / "保存"
  bool deliverVisible() const { return deliverVisible_; }
  const std::string& statusLine() const { return statusLine_; }
  LineColour statusColour() const { return statusColour_; }
  const std::string& footLine() const { return footLine_; }
  RowMark rowMark(int row) const;

  // ---- commands --------------------------------------------------------------
  // "查询": lists the orders of the chosen state and filters.
  void query();
  // The poller saw a new order (on the window thread): the listing of new
  // orders, "配送" offered. Returns after the query.
  void newOrderArrived();
  // "配送" / "保存", with progress (order n of m), stoppable between two
  // orders. True when the save was complete. "配送" first shows how many
  // orders each staff member gets and sends nothing when cancelled.
  bool save();
  // "同意申请" / "拒绝申请" on the current row, after the user confirms.
  void answerStop(bool approve);
  // "更新": the current order's stop dates into 订单.
  void fetchStopDates();
  // The right mouse button on the grid: a staff change in column 7, else the
  // menu to pop up.
  Menu rightClick(const StaffPicker& pickStaff);
  // The staff change of the current row's order (column 7); the cell is
  // written in the row that holds that order when the mall has confirmed.
  void changeStaff(const StaffPicker& pickStaff);

  // Lists the orders of an answer (eight items each) in the grid; with
  // "筛选未保存过的订单" ticked in "配送中", the orders already in 订单 are
  // left out (one look-up of the order number's index per order).
  void fillGrid(const std::vector<std::vector<std::string>>& orders);
  void fillGrid(std::vector<std::vector<std::string>>&& orders);

  // The newest of two order numbers (digits of growing length and value).
  static std::string newerOrderNo(const std::string& a, const std::string& b);

 private:
  // Which of the orders the grid lists (all but those the filter leaves out).
  std::vector<bool> shown(const std::vector<std::vector<std::string>>& orders);
  void setRows(std::vector<std::vector<std::string>> rows);
  // A listed order as the save takes it before its first request.
  struct ListedOrder {
    std::string id, orderNo, name, tel, area, address;
    std::string mallStaff;     // column 7
    std::string stationStaff;  // the station's staff id of column 7 (assigning only)
    std::string staffName;     // that staff member's name (assigning only)
  };
  // The question before "配送": how many orders go to each staff member.
  static std::string assignmentSummary(const std::vector<ListedOrder>& orders);

  std::string listQuery() const;
  bool savedLocally(const std::string& orderNo);
  void markStoppedRows();
  // Copies one order's detail into 订单; false (with *why) when it could not.
  bool copyOrder(MallClient& client, const ListedOrder& order, std::string* why);
  // How many records of 订单 hold this line's order and goods.
  int linesSaved(const std::string& orderId, const std::string& orderNo, const std::string& goods);
  std::string unitPrice(const std::string& goodsId) const;

  AppContext& app_;
  MallHooks hooks_;
  TextGrid grid_;
  int stateIndex_ = 0;
  std::string deliverCaption_ = "配送";
  bool deliverVisible_ = false;
  std::string statusLine_;
  LineColour statusColour_ = LineColour::Blue;
  std::string footLine_;
  std::vector<RowMark> marks_;
};
