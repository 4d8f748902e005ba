#include "shell/ui/start_program.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "data/clock.h"
#include "shell/app_context.h"
#include "shell/sign_in.h"
#include "shell/station_folder.h"
#include "shell/version_check.h"
#include "shell/ui/app_font.h"
#include "mall/ui/mall_page.h"
#include "mall/ui/mall_sign_in_window.h"
#include "mall/ui/shop_application_page.h"
#include "people/ui/people_views.h"
#include "shell/ui/main_pages.h"
#include "shell/ui/main_window.h"
#include "shell/ui/main_window_startup.h"
#include "shell/ui/web_page.h"
#include "shell/ui/carried_updater.h"
#include "shell/ui/qr_login.h"
#include "shell/ui/qt_prompts.h"
#include "shell/ui/sign_in_window.h"
#include "shell/ui/wait_hook.h"

int startProgram(int argc, char** argv) {
  // The resources live in a static library; this keeps them linked in.
  Q_INIT_RESOURCE(assets);
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("milkstation"));

  const std::string home = station::homeFromArguments(std::vector<std::string>(argv, argv + argc));
  std::string error;
  if (!station::enterStationFolder(home, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  useChineseFont();
  // The staff and product views of the base-data window.
  registerPeopleViews();

  SystemClock clock;
  QtPrompts prompts;
  AppContext app(home, clock, prompts);
  installWindowWaitHook(app.http());

  SignIn signIn(app);
  auto* signInWindow = new SignInWindow(signIn);
  signInWindow->setAttribute(Qt::WA_DeleteOnClose);
  prompts.setWindow(signInWindow);
  std::unique_ptr<MainWindow> mainWindow;
  QPointer<SignInWindow> signInAlive(signInWindow);

  MallHooks mallHooks{
      [&] {
        if (mainWindow) openMallSignInWindow(app, mainWindow.get());
      },
      [](const std::string& url) { openWebPage(QString::fromStdString(url)); },
      [] {}};
  signIn.onSignedIn = [&] {
    StationPages pages = createDefaultPages(
        app, [&] { return new ShopApplicationPage(app, mallHooks); },
        [&] { return new MallPage(app, mallHooks); });
    mainWindow = std::make_unique<MainWindow>(app, pages);
    mainWindow->setSignInWindow(signInAlive);
    prompts.setWindow(mainWindow.get());
    mainWindow->show();
    if (signInAlive) signInAlive->close();
    auto* startup = new MainWindowStartup(app, *mainWindow, mallHooks);
    startup->run();
  };

  // When the sign-in window is created: the version check (which may end the
  // program or hand over to the updater), then the QR code and its watcher.
  const VersionCheckResult version =
      checkVersion(app.account(), app.settings(), prompts, kSignInCaption,
                   programUpdaterLauncher(carriedUpdaterBytes, home, runningProgramPath()));
  if (version.exitProgram) {
    delete signInWindow;
    return 0;
  }
  app.setServiceVersion(version.version);
  signInWindow->show();
  centreHorizontally(signInWindow);
  auto* qr = new QrLogin(app, signIn, signInWindow);
  qr->start();
  return qtApp.exec();
}
