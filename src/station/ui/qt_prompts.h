// Prompts shown with Qt: QMessageBox, QInputDialog, QFileDialog, and the
// balloon tip as a small tip window under the box that has the keys (it
// vanishes by itself like the balloon tips the users know, or at a click).
// Calls from a worker thread are carried over to the window thread and wait
// for the answer there.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "data/prompts.h"

class QtPrompts : public Prompts {
 public:
  explicit QtPrompts(QWidget* window = nullptr) : window_(window) {}

  // The window the boxes are modal over and the balloon tips belong to.
  void setWindow(QWidget* window) { window_ = window; }
  QWidget* window() const { return window_; }

  // Qt's filter form of a Windows-style one ("图片|*.jpg;*.png|全部|*.*" gives
  // "图片 (*.jpg *.png);;全部 (*)"); a Qt-style filter is returned as it is.
  static QString qtFilter(const std::string& filter);

  // The balloon tip window (object name "balloonTip"), once one was shown.
  static QWidget* balloonTip();
  // How long a balloon tip stays.
  static constexpr int kBalloonMilliseconds = 6000;

 protected:
  void doMessage(const std::string& text, const std::string& caption, Icon icon) override;
  bool doOkCancel(const std::string& text, const std::string& caption, Icon icon) override;
  bool doYesNo(const std::string& text, const std::string& caption, Icon icon) override;
  Answer doYesNoCancel(const std::string& text, const std::string& caption, Icon icon) override;
  std::optional<std::string> doInput(const std::string& prompt, const std::string& caption,
                                     const std::string& initial) override;
  void doBalloon(const std::string& text) override;
  std::optional<std::string> doChooseOpenFile(const std::string& caption, const std::string& filter,
                                              const std::string& startDir) override;
  std::optional<std::string> doChooseSaveFile(const std::string& caption, const std::string& filter,
                                              const std::string& startDir) override;

 private:
  int askButtons(const std::string& text, const std::string& caption, Icon icon, int buttons,
                 int defaultButton);

  QPointer<QWidget> window_;
};
