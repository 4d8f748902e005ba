#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("禾岚_2.1.1"));
  label.setWindowTitle(QStringLiteral("禾岚_2.1.1"));
  label.resize(650, 400);
  label.show();
  return app.exec();
}
