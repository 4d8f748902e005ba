// Who may do what at a station. The account holder (超级管理员), the station
// master (站长) and the administrator (管理员) run the station; the order
// entry clerk (订单录入员), the accountant (会计) and the delivery staff
// (配送员) work in it. One table, so every window asks the same question.
#pragma once

#include <string_view>

enum class Duty {
  ManageStaff,         // add, modify, delete staff
  ResetStaffPassword,  // "恢复原始密码"
  StaffBatchTools,    // generating delivery staff, "批量改名", "批量修改", mall id matching
  ManageProducts,     // add, modify, delete the cloud products
  ManageRetailGoods,  // add, modify, delete retail goods
  ManageSuppliers,    // add, modify, delete suppliers
  SyncGoods,          // the synchronisation of goods and products
  ResetSettings,      // "初始化设置"
  ShowPurchasePrice,  // "隐藏进价"/"显示进价": the account holder only
  EnterOrders,        // ordinary orders (also the order entry clerk), within the time window
  UndoRenewal,        // deleting a day's ordinary orders of one or every staff member at once
  ManageMallGoods,    // the shop's goods on the mall: upload, "保存商品ID", pictures, delete
  SeeOrderPrices,     // "插入单价" offered on the ordinary-order grid (also the accountant)
  TypePriceLevel,     // a typed price level ("1".."7", 7 the cost price) for the unit prices
  SeeGrossProfit,     // "计算毛利润": 超级管理员 and 站长 only
  AppointManagers,  // giving or taking the staff posts 站长 and 管理员: 超级管理员 and 站长
  MoveBottles,  // 领瓶/回瓶/领箱/回箱, adding staff to and taking them off the bottle ledger
                // (also the accountant)
  EnterStock,        // "商品入库", "商品出库", "保存到服务器" (also the accountant)
  EditStopDays,      // adding and removing stop days (also the order entry clerk)
  HandleMallOrders,  // saving and assigning mall orders, "同意申请"/"拒绝申请", an order's
                     // staff, "更新" (also the order entry clerk)
  ApplyForShop,      // "提  交" of the shop application
  RegisterStaffOnMall,  // "员工商城批量注册"
  EditCompanyInfo,      // "修改信息"/"确认信息" of the company page
  ChangePrintSettings,  // "打印设置"
  ReprintReceipt,       // "补打小票"
  VoidReceipt,          // "作废" of a counter receipt: 超级管理员 and 站长 only
  RefundSale,           // "退货" of a posted receipt's lines (money paid back): managers
  RestoreRetailBackup,  // putting a backup of the retail database back: 超级管理员 and 站长 only
};
// How many duties there are (RestoreRetailBackup stays the last), to go
// through all of them.
inline constexpr int kDutyCount = static_cast<int>(Duty::RestoreRetailBackup) + 1;

inline constexpr const char* kHolderRole = "超级管理员";
// What a refused action says, before anything else happens.
inline constexpr const char* kNoRightMessage = "权限不够！请联系管理员";

// The roles that run the station: 超级管理员, 站长, 管理员.
bool isManager(std::string_view role);
bool mayDo(std::string_view role, Duty duty);

class Prompts;
// mayDo, telling a refused role kNoRightMessage.
bool checkDuty(Prompts& prompts, std::string_view role, Duty duty);
