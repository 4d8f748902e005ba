/*
 * Shows a modal progress window for a long step that reports through a ProgressCounter, and pumps
 * the event loop while that step runs. ProgressPresenter hears the counter's start, progress and
 * finish events: each progress event refreshes any open window and, at most every kPumpEveryMs,
 * pumps events, creating the window once the step has run kShowAfterMs. ProgressWindow also reads
 * the counter on its own timer, shows Stop only for stoppable steps, and turns Escape and closing
 * into one stop request. A finish event hides and deletes the window.
 */
#include "shell/ui/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "station/action_gate.h"
#include "station/progress_counter.h"
#include "station/ui/qt_text.h"

namespace {

// Keeps a long counter inside the bar's int range: -5 gives 0, 3000000000 gives INT_MAX.
int clampToInt(long value) { return static_cast<int>(std::clamp<long>(value, 0, INT_MAX)); }

}  // namespace

ProgressWindow::ProgressWindow(ProgressCounter& counter, QWidget* parent)
    : QWidget(parent, Qt::Dialog), counter_(counter) {
  setObjectName(QStringLiteral("进度窗口"));
  setWindowTitle(QStringLiteral("正在处理，请稍候…"));
  what_ = new QLabel(this);
  what_->setObjectName(QStringLiteral("进度说明"));
  bar_ = new QProgressBar(this);
  bar_->setObjectName("progressBar");
  bar_->setTextVisible(true);
  bar_->setFormat(QStringLiteral("%v / %m"));
  stop_ = new QPushButton(QStringLiteral("停止"), this);
  stop_->setObjectName(QStringLiteral("停止"));
  // Keeps Enter from pressing Stop by accident.
  stop_->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 10, 12, 10);
  layout->addWidget(what_);
  layout->addWidget(bar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(stop_);
  layout->addLayout(buttons);
  setFixedWidth(406);
  connect(stop_, &QPushButton::clicked, this, &ProgressWindow::askToStop);
  // The bar is read on the window thread by a timer rather than by a thread
  // of its own: the step that advances the counter may run anywhere, and a
  // widget may only be touched on the window thread.
  timer_ = new QTimer(this);
  timer_->setInterval(kPollMilliseconds);
  connect(timer_, &QTimer::timeout, this, &ProgressWindow::poll);
}

void ProgressWindow::refresh() {
  // A maximum of at least 1 keeps a total of 0 from turning the bar into a busy indicator.
  bar_->setRange(0, std::max(1, clampToInt(counter_.total())));
  // Capped so done past total reads full: done 12 of total 10 shows 10 / 10.
  bar_->setValue(std::min(clampToInt(counter_.done()), bar_->maximum()));
  const QString what = qs(counter_.what());
  if (what_->text() != what) what_->setText(what);
  what_->setVisible(!what.isEmpty());
  const bool stoppable = counter_.stoppable();
  stop_->setVisible(stoppable);
  // The stop request is never withdrawn in this code, so the button stays disabled once it has
  // been asked.
  if (counter_.stopRequested()) {
    stop_->setEnabled(false);
    stop_->setText(QStringLiteral("正在停止…"));
  }
}

void ProgressWindow::showEvent(QShowEvent* event) {
  // Refreshed before the first tick so the window never opens with stale text.
  refresh();
  timer_->start();
  QWidget::showEvent(event);
}

void ProgressWindow::hideEvent(QHideEvent* event) {
  timer_->stop();
  QWidget::hideEvent(event);
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
  // The window goes when its step has ended; before that, closing it is
  // asking the step to stop.
  if (counter_.running()) {
    askToStop();
    // Ignored, so the window stays until the step has ended.
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void ProgressWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    askToStop();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ProgressWindow::askToStop() {
  // Repeated clicks, Escape or close attempts send only one request.
  if (!counter_.stoppable() || counter_.stopRequested()) return;
  counter_.requestStop();
  refresh();
}

void ProgressWindow::poll() {
  if (!counter_.running()) {
    timer_->stop();
    // The counter has stopped running by now, so closeEvent lets this close through.
    close();
    return;
  }
  refresh();
}

// ---- the presenter -------------------------------------------------------------

ProgressPresenter::ProgressPresenter(ProgressCounter& counter) : counter_(counter) {
  counter_.setWatcher([this](ProgressCounter::Event e) {
    stepped(e == ProgressCounter::Event::Started, e == ProgressCounter::Event::Finished);
  });
}

ProgressPresenter::~ProgressPresenter() {
  // Unhooked first, so a later counter event cannot reach a destroyed presenter.
  counter_.setWatcher(nullptr);
  delete window_.data();
}

ProgressWindow* ProgressPresenter::window() const { return window_.data(); }

void ProgressPresenter::stepped(bool started, bool finished) {
  if (started) {
    running_.start();
    lastPump_.start();
    return;
  }
  if (finished) {
    running_.invalidate();
    if (window_) {
      window_->hide();
      window_->deleteLater();
    }
    window_.clear();
    return;
  }
  if (window_) window_->refresh();
  // Progress events in quick succession skip the pump and only redraw.
  if (lastPump_.isValid() && lastPump_.elapsed() < kPumpEveryMs) return;
  pump();
}

void ProgressPresenter::pump() {
  if (!window_ && running_.isValid() && running_.elapsed() >= kShowAfterMs && counter_.running()) {
    auto* w = new ProgressWindow(counter_, owner_);
    // The window must outlive close(); the finish event deletes it.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->setWindowModality(Qt::ApplicationModal);
    w->adjustSize();
    if (owner_) {
      const QRect frame = owner_->window()->frameGeometry();
      w->move(frame.center() - QPoint(w->width() / 2, w->height() / 2));
    }
    w->show();
    window_ = w;
  }
  lastPump_.start();
  ActionGate::Scope action;
  QCoreApplication::processEvents(
      window_ && window_->isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}
