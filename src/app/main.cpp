// Program entry: find and enter the station folder, then show the first
// window.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/station_folder.h"
#include "shell/ui/app_font.h"
#include "shell/ui/skeleton_window.h"

int main(int argc, char** argv) {
  // The resources live in a static library; this keeps them linked in.
  Q_INIT_RESOURCE(assets);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("milkstation"));

  const std::string home = station::homeFromArguments(std::vector<std::string>(argv, argv + argc));
  std::string error;
  if (!station::enterStationFolder(home, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  useChineseFont();

  SkeletonWindow window;
  window.show();
  centreHorizontally(&window);
  return app.exec();
}
