// The duties table against every role: who runs the station, who works in
// it, and posts that are none of these.
#include "station/roles.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/fake_prompts.h"

namespace {

// Letters standing for the roles that may act: H 超级管理员, S 站长, A 管理员,
// E 订单录入员, C 会计, D 配送员.
struct DutyCase {
  Duty duty;
  const char* name;
  const char* may;
};

const DutyCase kDuties[] = {
    {Duty::ManageStaff, "ManageStaff", "HSA"},
    {Duty::ResetStaffPassword, "ResetStaffPassword", "HSA"},
    {Duty::StaffBatchTools, "StaffBatchTools", "HSA"},
    {Duty::ManageProducts, "ManageProducts", "HSA"},
    {Duty::ManageRetailGoods, "ManageRetailGoods", "HSA"},
    {Duty::ManageSuppliers, "ManageSuppliers", "HSA"},
    {Duty::SyncGoods, "SyncGoods", "HSA"},
    {Duty::ResetSettings, "ResetSettings", "HSA"},
    {Duty::ShowPurchasePrice, "ShowPurchasePrice", "H"},
    {Duty::EnterOrders, "EnterOrders", "HSAE"},
    {Duty::UndoRenewal, "UndoRenewal", "HSAE"},
    {Duty::ManageMallGoods, "ManageMallGoods", "HSA"},
    {Duty::SeeOrderPrices, "SeeOrderPrices", "HSAC"},
    {Duty::TypePriceLevel, "TypePriceLevel", "HSA"},
    {Duty::SeeGrossProfit, "SeeGrossProfit", "HS"},
    {Duty::AppointManagers, "AppointManagers", "HS"},
    {Duty::MoveBottles, "MoveBottles", "HSAC"},
    {Duty::EnterStock, "EnterStock", "HSAC"},
    {Duty::EditStopDays, "EditStopDays", "HSAE"},
    {Duty::HandleMallOrders, "HandleMallOrders", "HSAE"},
    {Duty::ApplyForShop, "ApplyForShop", "HSA"},
    {Duty::RegisterStaffOnMall, "RegisterStaffOnMall", "HSA"},
    {Duty::EditCompanyInfo, "EditCompanyInfo", "HSA"},
    {Duty::ChangePrintSettings, "ChangePrintSettings", "HSA"},
    {Duty::ReprintReceipt, "ReprintReceipt", "HSA"},
    {Duty::VoidReceipt, "VoidReceipt", "HS"},
    {Duty::RefundSale, "RefundSale", "HSA"},
    {Duty::RestoreRetailBackup, "RestoreRetailBackup", "HS"},
};

struct RoleCase {
  char letter;
  const char* role;
};

const RoleCase kRoles[] = {{'H', "超级管理员"}, {'S', "站长"}, {'A', "管理员"},
                           {'E', "订单录入员"}, {'C', "会计"}, {'D', "配送员"}};

// Posts that are none of the six: a role is one exact word, never a text
// that merely contains or is contained in one.
const char* const kStrangers[] = {"",      "保安",     "超级管理员站长", "站",    "管理员 ",
                                  " 站长", "超级管理", "订单录入员会计", "ADMIN", "超级管理员\n"};

}  // namespace

TEST(Roles, EveryDutyAgainstEveryRole) {
  std::set<int> seen;
  for (const DutyCase& d : kDuties) {
    EXPECT_TRUE(seen.insert(static_cast<int>(d.duty)).second) << d.name << " listed twice";
    for (const RoleCase& r : kRoles) {
      const bool expected = std::string(d.may).find(r.letter) != std::string::npos;
      EXPECT_EQ(mayDo(r.role, d.duty), expected) << d.name << " / " << r.role;
    }
    for (const char* stranger : kStrangers)
      EXPECT_FALSE(mayDo(stranger, d.duty)) << d.name << " / [" << stranger << "]";
  }
  // A duty added to the table must be added here too.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kDutyCount));
}

TEST(Roles, ARefusalSaysTheNoRightTextAndAnAllowedRoleHearsNothing) {
  FakePrompts prompts;
  EXPECT_FALSE(checkDuty(prompts, "配送员", Duty::EditStopDays));
  EXPECT_TRUE(checkDuty(prompts, "订单录入员", Duty::EditStopDays));
  EXPECT_FALSE(checkDuty(prompts, "订单录入员", Duty::EnterStock));
  EXPECT_EQ(prompts.messages(),
            (std::vector<std::string>{"权限不够！请联系管理员", "权限不够！请联系管理员"}));
}
