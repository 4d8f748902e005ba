// The main window "澜汐电子": hosts the program's pages once signed in.
#pragma once

#include <QMainWindow>

class AppContext;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(AppContext& app, QWidget* parent = nullptr);

 private:
  AppContext& app_;
};
