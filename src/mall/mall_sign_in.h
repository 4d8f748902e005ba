// The mall sign-in window's logic: what the window shows when it opens, its
// check box, and the click on "登录".
#pragma once

#include <string>

class AppContext;

class MallSignIn {
 public:
  explicit MallSignIn(AppContext& app);

  struct Form {
    std::string user;
    std::string password;
    bool dontUseMall = false;  // "不使用商城系统，以后不再提示"
  };
  // The boxes are filled with the station account only for the account
  // holder, who typed that password; staff find them empty. The check box
  // shows "jmpz"/"scts".
  Form initialForm() const;
  // A click on the check box: written at once.
  void setDontUseMall(bool ticked);

  // Signs in to the mall. On success the session cookie and the settings
  // "b2b"/"cookie" and "b2b"/"b2bdl" are written, the shop id is fetched
  // with the new cookie into the session and "b2b"/"shop", and true comes
  // back (the window closes). On failure the user is told why and nothing
  // changes: the previous cookie and settings stay as they were.
  bool signIn(const std::string& user, const std::string& password);

  // The failure message.
  static std::string failureMessage();

 private:
  AppContext& app_;
};
