/*
 * Runs the QR sign-in. start() fetches the page and picture on the calling thread, then starts a
 * watcher thread that waits for the scan, signs in with the reply and queues the completion to the
 * window thread. The atomic stop_ is shared with every network call. stop() sets it and joins, so
 * both the window's closed signal and the destructor wait for the watcher to end.
 */
#include "shell/ui/qr_login.h"

#include <QByteArray>
#include <QMetaObject>

#include "shell/sign_in.h"
#include "shell/ui/sign_in_window.h"
#include "station/action_gate.h"
#include "station/app_context.h"

QrLogin::QrLogin(AppContext& app, SignIn& signIn, SignInWindow* window)
    : QObject(window),
      app_(app),
      signIn_(signIn),
      window_(window),
      qr_(app.http(), app.deployment()) {
  if (window) connect(window, &SignInWindow::closed, this, &QrLogin::stop);
}

QrLogin::~QrLogin() { stop(); }

bool QrLogin::start() {
  state_ = newQrState();
  std::optional<QrPage> page = qr_.fetchPage(state_, &stop_);
  // Without a page no watcher is started, so a later stop() has no thread to join.
  if (!page) {
    if (window_) window_->setQrPicture({});
    return false;
  }
  const std::string image = qr_.fetchImage(*page, &stop_);
  if (window_) window_->setQrPicture(QByteArray::fromStdString(image));
  // The page is copied into the lambda, so the watcher does not depend on start()'s local after it
  // returns.
  thread_ = std::thread([this, p = *page] { watch(p); });
  return true;
}

void QrLogin::stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void QrLogin::watch(QrPage page) {
  std::optional<std::string> reply = qr_.waitForScan(page, state_, stop_);
  if (!reply || stop_) return;
  const std::string msg = signIn_.qrLogin(*reply);
  if (stop_ || !window_) return;
  // The session is only ever written on the window thread, and not under
  // an action in progress; a window closed in the meantime drops the call.
  ActionGate::whenIdle(window_.data(), [signIn = &signIn_, msg] { signIn->completeQrSignIn(msg); });
}
