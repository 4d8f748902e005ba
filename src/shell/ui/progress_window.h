// The progress window of long steps, and what opens it.
//
// ProgressWindow follows the shared progress counter: the bar shows done of
// total ("n / m"), the line above it what the step is doing, and "停止" is
// there while the step may be stopped between two of its parts. Closing the
// window asks the step to stop where it may, and is refused otherwise.
//
// ProgressPresenter is installed once on the program's counter: a step that
// has run longer than a moment gets the window, modal while it is open (the
// rest of the program takes no input during a step anyway; this way its stop
// button does), and the windows stay painted while the step works.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class ProgressCounter;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class ProgressWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPollMilliseconds = 500;

  explicit ProgressWindow(ProgressCounter& counter, QWidget* parent = nullptr);

  QProgressBar* bar() const { return bar_; }
  QLabel* whatLine() const { return what_; }
  QPushButton* stopButton() const { return stop_; }

  // Shows the counter's state now.
  void refresh();

 protected:
  // Opening takes the counter's total as the bar's maximum and starts the
  // polling.
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Every poll: the counter's state; the window closes once the step ended.
  void poll();
  void askToStop();

  ProgressCounter& counter_;
  QLabel* what_;
  QProgressBar* bar_;
  QPushButton* stop_;
  QTimer* timer_;
};

class ProgressPresenter {
 public:
  // A step shorter than this shows no window.
  static constexpr int kShowAfterMs = 400;
  // While a step computes, the windows are painted this often.
  static constexpr int kPumpEveryMs = 40;

  // `owner`: the window the progress window is centred over (may change).
  explicit ProgressPresenter(ProgressCounter& counter);
  ~ProgressPresenter();
  ProgressPresenter(const ProgressPresenter&) = delete;
  ProgressPresenter& operator=(const ProgressPresenter&) = delete;

  void setOwner(QWidget* owner) { owner_ = owner; }
  // The window of the running step, once it is open.
  ProgressWindow* window() const;

  // From inside a wait or a step: opens the window once the step has run
  // long enough, then runs the pending events (user input only while the
  // window is open, and then Qt gives it to the window alone).
  void pump();

 private:
  void stepped(bool started, bool finished);

  ProgressCounter& counter_;
  QPointer<QWidget> owner_;
  QPointer<ProgressWindow> window_;
  QElapsedTimer running_;
  QElapsedTimer lastPump_;
};
