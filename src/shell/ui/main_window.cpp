#include "shell/ui/main_window.h"

#include <QLabel>
#include <QVBoxLayout>

#include "shell/app_context.h"

MainWindow::MainWindow(AppContext& app, QWidget* parent) : QMainWindow(parent), app_(app) {
  setWindowTitle(QStringLiteral("澜汐电子"));
  resize(900, 540);
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  const Session& s = app_.session();
  auto* who = new QLabel(QStringLiteral("%1（%2） — %3")
                             .arg(QString::fromStdString(s.user), QString::fromStdString(s.role),
                                  QString::fromStdString(s.workhoursPiece(4))),
                         central);
  who->setObjectName("signedInAs");
  layout->addWidget(who);
  layout->addStretch();
  setCentralWidget(central);
}
