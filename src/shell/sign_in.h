// Signing in: with the station account's name and password (the account
// holder, role "超级管理员"), with a staff member's id and own password
// (the station account is signed in behind the scenes with the remembered
// name and password, the staff row decides role and password), or by the
// WeChat QR code (the account linked to the scanning open id).
//
// Every path fills a candidate session and only `finishSignIn` makes it the
// program's session, once: whichever of the button and the QR watcher
// finishes first wins, the other finds the sign-in done and does nothing.
// All of it runs on the window thread except `qrLogin`, the QR watcher's
// network call.
#pragma once

#include <atomic>
#include <functional>
#include <string>

class AppContext;
class Session;

class SignIn {
 public:
  explicit SignIn(AppContext& app);

  // Called once, after a sign-in has become the session (opens the main
  // window and closes the sign-in window).
  std::function<void()> onSignedIn;

  // The sign-in button: the account path when the typed text holds an ASCII
  // letter, the staff path otherwise. True when signed in.
  bool signInClicked(const std::string& account, const std::string& password);
  bool accountSignIn(const std::string& account, const std::string& password);
  bool staffSignIn(const std::string& staffId, const std::string& password);

  // QR watcher thread: the mall's "access token|||||open id" reply sent as
  // "wx_login"; returns the reply's "msg" JSON text.
  std::string qrLogin(const std::string& loginReply);
  // Window thread: completes the QR sign-in with qrLogin's result.
  bool completeQrSignIn(const std::string& msgJson);

  bool finished() const { return finished_.load(); }

 private:
  // Fills the candidate from a "login"/"wx_login" "msg"; false (and the
  // message shown) when it is an error text.
  bool fillFromMsg(const std::string& msgJson, Session& candidate);
  bool finishSignIn(Session& candidate);

  AppContext& app_;
  std::atomic<bool> finished_{false};
};

// The roles allowed to enter orders from the start.
bool roleMayEnterOrders(const std::string& role);
