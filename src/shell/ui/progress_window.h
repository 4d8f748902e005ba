// The progress window: one bar that follows the shared progress counter of a
// long step and closes itself when the step is done.
#pragma once

#include <QWidget>

class ProgressCounter;
class QProgressBar;
class QTimer;

class ProgressWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPollMilliseconds = 500;

  explicit ProgressWindow(const ProgressCounter& counter, QWidget* parent = nullptr);

  QProgressBar* bar() const { return bar_; }

 protected:
  // Opening takes the counter's total as the bar's maximum and starts the
  // polling.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Every poll: the bar shows the counter's done value; the window closes
  // once done reaches the total.
  void poll();

  const ProgressCounter& counter_;
  QProgressBar* bar_;
  QTimer* timer_;
};
