#include "shell/ui/progress_window.h"

#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "station/caches.h"

namespace {

int clampToInt(long value) { return static_cast<int>(std::clamp<long>(value, 0, INT_MAX)); }

}  // namespace

ProgressWindow::ProgressWindow(const ProgressCounter& counter, QWidget* parent)
    : QWidget(parent, Qt::Dialog), counter_(counter) {
  setWindowTitle(QStringLiteral("正在处理，请稍候…"));
  bar_ = new QProgressBar(this);
  bar_->setObjectName("progressBar");
  bar_->setTextVisible(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(bar_);
  setFixedSize(406, 38);
  // The bar is read on the window thread by a timer rather than by a thread
  // of its own: the step that advances the counter may run anywhere, and a
  // widget may only be touched on the window thread.
  timer_ = new QTimer(this);
  timer_->setInterval(kPollMilliseconds);
  connect(timer_, &QTimer::timeout, this, &ProgressWindow::poll);
}

void ProgressWindow::showEvent(QShowEvent* event) {
  bar_->setRange(0, std::max(1, clampToInt(counter_.total())));
  bar_->setValue(0);
  timer_->start();
  QWidget::showEvent(event);
}

void ProgressWindow::hideEvent(QHideEvent* event) {
  timer_->stop();
  QWidget::hideEvent(event);
}

void ProgressWindow::poll() {
  const long done = counter_.done();
  const long total = counter_.total();
  bar_->setValue(std::min(clampToInt(done), bar_->maximum()));
  if (done >= total) {
    timer_->stop();
    close();
  }
}
