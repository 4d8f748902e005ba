#include "shell/ui/start_program.h"

#include <cstdio>
#include <string>
#include <vector>

#include "data/clock.h"
#include "mall/ui/goods_pictures_window.h"
#include "orders/ui/service_skin.h"
#include "people/ui/people_views.h"
#include "products/ui/product_view.h"
#include "products/ui/product_views.h"
#include "retail/ui/retail_views.h"
#include "shell/ui/carried_updater.h"
#include "shell/ui/program_flow.h"
#include "shell/ui/progress_window.h"
#include "shell/ui/qr_login.h"
#include "shell/ui/sign_in_window.h"
#include "shell/ui/wait_hook.h"
#include "shell/version_check.h"
#include "station/app_context.h"
#include "station/station_folder.h"
#include "station/ui/app_font.h"
#include "station/ui/qt_prompts.h"
#include "station/ui/qt_translation.h"
#include "station/ui/station_application.h"
#include "station/ui/theme.h"

int startProgram(int argc, char** argv) {
  // The resources live in a static library; this keeps them linked in.
  Q_INIT_RESOURCE(assets);
  // Every click and key is one action: see ActionGate.
  StationApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("milkstation"));

  const std::string home = station::homeFromArguments(std::vector<std::string>(argv, argv + argc));
  std::string error;
  if (!station::enterStationFolder(home, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The service window's skin pictures, drawn by the program, on a first
  // start (a station's own pictures are never written over).
  serviceskin::layDownSkin(home);
  useChineseFont();
  installQtChineseTexts(qtApp);
  theme::apply(qtApp);
  // The views of the base-data window, each from the subsystem that owns it.
  const std::vector<ScopedRegistration> retailViews = registerRetailViews();
  const ScopedRegistration staffView = registerStaffView();
  const std::vector<ScopedRegistration> productViews = registerProductViews();
  // "添加图片" of the product view opens the goods picture window.
  const ScopedRegistration productPictures = registerProductPicturesOpener(openProductPictures);

  SystemClock clock;
  QtPrompts prompts;
  AppContext app(home, clock, prompts);
  ProgressPresenter progress(app.progress());
  installWindowWaitHook(app.http(), &progress);
  // A long statement of the direct database connection (the bulk insert of
  // orders) waits the same way as a network call.
  app.setDatabaseWaitHook([&progress] { progress.pump(); });

  ProgramFlow flow(app, [&prompts, &progress](QWidget* window) {
    prompts.setWindow(window);
    progress.setOwner(window);
  });
  SignInWindow* signInWindow = flow.createSignInWindow();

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
  auto* qr = new QrLogin(app, flow.signIn(), signInWindow);
  qr->start();
  return qtApp.exec();
}
