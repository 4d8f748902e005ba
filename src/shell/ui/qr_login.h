// The WeChat QR sign-in of the sign-in window: the QR code shown when the
// window is created, and the watcher thread that waits for the scan. The
// watcher's network calls run on its own thread; the completion is handed to
// the window thread. Closing the window (or destroying this object) stops the
// watcher at once, also in the middle of a long poll.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <thread>

#include "shell/qr_sign_in.h"

class AppContext;
class SignIn;
class SignInWindow;

class QrLogin : public QObject {
  Q_OBJECT

 public:
  QrLogin(AppContext& app, SignIn& signIn, SignInWindow* window);
  ~QrLogin() override;

  // Draws the state, fetches the QR page and picture, starts the watcher.
  // False when the page could not be had (the window then says so).
  bool start();
  void stop();
  int state() const { return state_; }

 private:
  void watch(QrPage page);

  AppContext& app_;
  SignIn& signIn_;
  QPointer<SignInWindow> window_;
  QrSignIn qr_;
  int state_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
