/*
 * Answers whether a role may perform a duty. mayDo switches over every Duty, and most cases build
 * on isManager's three managing roles. checkDuty wraps mayDo and tells a refused role why through
 * the prompts.
 */
#include "station/roles.h"

#include "data/prompts.h"

bool isManager(std::string_view role) {
  return role == kHolderRole || role == "站长" || role == "管理员";
}

bool mayDo(std::string_view role, Duty duty) {
  switch (duty) {
    // Only the account holder passes; 站长 and 管理员 are refused.
    case Duty::ShowPurchasePrice:
      return role == kHolderRole;
    case Duty::ManageStaff:
    case Duty::ResetStaffPassword:
    case Duty::StaffBatchTools:
    case Duty::ManageProducts:
    case Duty::ManageRetailGoods:
    case Duty::ManageSuppliers:
    case Duty::SyncGoods:
    case Duty::ResetSettings:
    case Duty::ManageMallGoods:
    case Duty::TypePriceLevel:
    case Duty::RegisterStaffOnMall:
    case Duty::EditCompanyInfo:
    case Duty::ChangePrintSettings:
    case Duty::ReprintReceipt:
    case Duty::RefundSale:
    case Duty::ApplyForShop:
      return isManager(role);
    case Duty::MoveBottles:
    case Duty::EnterStock:
      return isManager(role) || role == "会计";
    case Duty::EditStopDays:
    case Duty::HandleMallOrders:
      return isManager(role) || role == "订单录入员";
    case Duty::SeeOrderPrices:
      return isManager(role) || role == "会计";
    // These four leave out 管理员, although isManager counts it.
    case Duty::SeeGrossProfit:
    case Duty::AppointManagers:
    case Duty::VoidReceipt:
    case Duty::RestoreRetailBackup:
      return role == kHolderRole || role == "站长";
    case Duty::EnterOrders:
    case Duty::UndoRenewal:
      return isManager(role) || role == "订单录入员";
  }
  // Reached only by a value outside the listed duties, such as a cast integer, which is refused.
  return false;
}

bool checkDuty(Prompts& prompts, std::string_view role, Duty duty) {
  if (mayDo(role, duty)) return true;
  // The refusal is shown here, so callers only need to stop on false.
  prompts.message(kNoRightMessage);
  return false;
}
