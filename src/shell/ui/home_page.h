// Page 0, the home page: the account service's notice, the maker's links,
// the animated milk bottle "图片框8" and the system information lines.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include "station/ui/station_page.h"

class QPushButton;
class QTimer;
class QToolButton;
struct Deployment;

// "图片框8": a milk bottle whose milk moves in waves while bubbles rise.
class MilkAnimation : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kStepMilliseconds = 40;

  explicit MilkAnimation(QWidget* parent = nullptr);

  void start();
  void stop();
  bool running() const;
  // Advances the picture by one step (the timer does this while running).
  void step();
  int steps() const { return steps_; }

  QSize sizeHint() const override { return {200, 220}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer* timer_;
  int steps_ = 0;
};

// A label that reports clicks, for the links of the home page.
class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class HomePage : public StationPage {
  Q_OBJECT

 public:
  // The links lead to the maker's pages under `deployment.makerSite`.
  explicit HomePage(const Deployment& deployment, QWidget* parent = nullptr);

  // "透明标签15": the welcome line and the account service's notice.
  void setNotice(const QString& text);
  // "透明标签49": "IP 地 址：" + the public address and its place.
  void setPublicAddress(const QString& text);
  // "透明标签61": "操作系统：" + the system's name.
  void setSystemName(const QString& text);
  // "透明标签9": "软件版本：V" + the version.
  void setVersion(const QString& version);

  QLabel* noticeLabel() const { return notice_; }
  MilkAnimation* animation() const { return animation_; }
  LinkLabel* siteLink() const { return siteLink_; }
  QPushButton* registerButton() const { return registerButton_; }
  QToolButton* pictureButton() const { return pictureButton_; }

  // The addresses the links open.
  QString siteAddress() const { return siteAddress_; }
  QString registerAddress() const { return registerAddress_; }
  // The picture button keeps its address in its "tag" property.
  QString pictureAddress() const;

 private:
  QLabel* notice_;
  QLabel* address_;
  QLabel* system_;
  QLabel* version_;
  MilkAnimation* animation_;
  LinkLabel* siteLink_;
  QPushButton* registerButton_;
  QToolButton* pictureButton_;
  QString siteAddress_;
  QString registerAddress_;
};
