// Entry of the window tests: one QApplication (offscreen) for all of them.
#include <gtest/gtest.h>

#include "station/ui/qt_translation.h"
#include "station/ui/station_application.h"
#include "station/ui/theme.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  Q_INIT_RESOURCE(assets);
  // As in the program: every click and key is one action (ActionGate).
  StationApplication app(argc, argv);
  // The windows are tested with the look the program gives them.
  installQtChineseTexts(app);
  theme::apply(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
