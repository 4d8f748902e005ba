#include "shell/ui/program_flow.h"

#include <QLabel>
#include <QMetaObject>

#include "mall/ui/mall_orders_page.h"
#include "mall/ui/mall_page.h"
#include "mall/ui/mall_sign_in_window.h"
#include "mall/ui/shop_application_page.h"
#include "shell/sign_in.h"
#include "shell/ui/main_pages.h"
#include "shell/ui/main_window.h"
#include "shell/ui/main_window_startup.h"
#include "shell/ui/sign_in_window.h"
#include "shell/ui/web_page.h"
#include "station/action_gate.h"
#include "station/app_context.h"
#include "station/ui/page_index.h"

ProgramFlow::ProgramFlow(AppContext& app, std::function<void(QWidget*)> setPromptWindow)
    : app_(app),
      setPromptWindow_(std::move(setPromptWindow)),
      signIn_(std::make_unique<SignIn>(app)) {
  mallHooks_ = MallHooks{[this] {
                           if (mainWindow_) openMallSignInWindow(app_, mainWindow_.get());
                         },
                         [](const std::string& url) { openWebPage(QString::fromStdString(url)); },
                         [this] {
                           // The watch lives with the mall orders page, which hears its news.
                           if (!mainWindow_) return;
                           if (auto* page = mainWindow_->pageAs<MallOrdersPage>(tab::kMallOrders))
                             page->startWatch();
                         }};
  // The main window opens after the action that signed in (a click, or the
  // QR watcher's news on its thread) has ended.
  signIn_->onSignedIn = [this] { ActionGate::whenIdle(this, [this] { handOver(); }); };
}

ProgramFlow::~ProgramFlow() {
  // The main window goes first: its start-up stops the workers that use the
  // context.
  mainWindow_.reset();
  delete signInWindow_.data();
}

SignInWindow* ProgramFlow::createSignInWindow() {
  auto* window = new SignInWindow(*signIn_);
  window->setAttribute(Qt::WA_DeleteOnClose);
  signInWindow_ = window;
  if (setPromptWindow_) setPromptWindow_(window);
  return window;
}

void ProgramFlow::handOver() {
  if (mainWindow_) return;
  StationPages pages = createDefaultPages(
      app_, [this] { return new ShopApplicationPage(app_, mallHooks_); },
      [this] { return new MallPage(app_, mallHooks_); });
  mainWindow_ = std::make_unique<MainWindow>(app_, pages);
  mainWindow_->setSignInWindow(signInWindow_);
  if (auto* orders = mainWindow_->pageAs<MallOrdersPage>(tab::kMallOrders)) {
    orders->setSignInOpener(mallHooks_.openSignInWindow);
  }
  if (setPromptWindow_) setPromptWindow_(mainWindow_.get());
  mainWindow_->show();
  if (signInWindow_) signInWindow_->close();
  // Parented to the main window, which it stops before it closes.
  auto* startup = new MainWindowStartup(app_, *mainWindow_, mallHooks_);
  startup->run();
  emit mainWindowStarted();
}
