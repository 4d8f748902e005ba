// The shop application page ("开通商城"): a station applies for its own shop
// on the mall; the application is a row of the cloud table `shop`, one per
// station account, which the mall operator approves by setting `start`.
#pragma once

#include <string>
#include <vector>

#include "mall/mall_hooks.h"

class AppContext;

struct ShopApplicationForm {
  std::string level;     // "申请级别:", one of ShopApplication::levels()
  std::string shopName;  // "商家店名:"
  std::string account;   // "商家账号:"
  std::string mobile;    // "手机号码:"
};

class ShopApplication {
 public:
  ShopApplication(AppContext& app, MallHooks hooks);

  // The four levels of the list "申请级别:", in order.
  static const std::vector<std::string>& levels();

  // What the page shows each time it is brought to the front: the first
  // level, the company name of the station settings and the station account.
  ShopApplicationForm initialForm() const;

  enum class Outcome { Incomplete, Submitted, NotSubmitted, Approved, Waiting };
  // The click on "提  交".
  Outcome submit(const ShopApplicationForm& form);

  // The message of an approved application: the account to sign in with,
  // never the password. The application's password can't be read back
  // through the relay; only the mall operator sees it.
  static std::string approvedMessage(const std::string& account);

 private:
  AppContext& app_;
  MallHooks hooks_;
};
