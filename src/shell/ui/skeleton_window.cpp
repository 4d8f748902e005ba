/*
 * Builds the placeholder first window: a bold title at twice the default point size and a note
 * below it, centred vertically between two stretches, sized to the shared first-window width.
 */
#include "shell/ui/skeleton_window.h"

#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

void centreHorizontally(QWidget* window) {
  QScreen* screen = window->screen();
  if (!screen) return;
  const int left = screen->geometry().width() / 2 - window->width() / 2;
  window->move(left, window->y());
}

SkeletonWindow::SkeletonWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QString::fromUtf8(kFirstWindowCaption));
  auto* layout = new QVBoxLayout(this);
  title_ = new QLabel(QStringLiteral("禾岚牛奶配送站管理系统"), this);
  QFont big = title_->font();
  // Doubles the label's point size; for example, a 9 pt default becomes 18 pt.
  big.setPointSize(big.pointSize() * 2);
  big.setBold(true);
  title_->setFont(big);
  title_->setAlignment(Qt::AlignCenter);
  auto* note = new QLabel(QStringLiteral("欢迎使用，正在准备登录……"), this);
  note->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(title_);
  layout->addWidget(note);
  layout->addStretch();
  resize(kFirstWindowWidth, 360);
}
