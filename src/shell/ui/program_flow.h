// The program's windows from sign-in to the main window.
//
// A sign-in completes inside a handler of the sign-in window: the click on
// "登录", Enter in the password box, or the QR watcher's completion. The
// hand-over closes that window (it is deleted on close) and runs the main
// window's start-up, whose network calls let window events run while they
// wait. Done inside the handler, the window and the widget whose handler is
// still on the stack would be deleted under it. So the hand-over is queued
// to the event loop and runs after the handler has returned.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "mall/mall_hooks.h"

class AppContext;
class MainWindow;
class QWidget;
class SignIn;
class SignInWindow;

class ProgramFlow : public QObject {
  Q_OBJECT

 public:
  // `setPromptWindow` tells the message boxes which window they belong to.
  ProgramFlow(AppContext& app, std::function<void(QWidget*)> setPromptWindow);
  ~ProgramFlow() override;

  SignIn& signIn() { return *signIn_; }
  // The sign-in window, not shown yet; it is deleted when it closes.
  SignInWindow* createSignInWindow();
  SignInWindow* signInWindow() const { return signInWindow_; }
  MainWindow* mainWindow() const { return mainWindow_.get(); }

 signals:
  // The main window is open and its start-up steps have run.
  void mainWindowStarted();

 private:
  void handOver();

  AppContext& app_;
  std::function<void(QWidget*)> setPromptWindow_;
  std::unique_ptr<SignIn> signIn_;
  QPointer<SignInWindow> signInWindow_;
  std::unique_ptr<MainWindow> mainWindow_;
  MallHooks mallHooks_;
};
