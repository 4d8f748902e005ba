// The mascot: a small milk drop that sits on the main window, hops and blinks,
// and trembles a little. It is a frameless window shaped like its picture,
// placed at the main window's left + 80 and top + 40 and put back there
// whenever the main window moves.
#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

class QTimer;

class MascotWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 47;
  static constexpr int kHeight = 48;
  static constexpr int kPictureCount = 9;
  // Pictures 1-6 are the hop, 7-9 the blink.
  static constexpr std::array<int, 16> kFrameOrder{1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 7, 8, 9, 8, 7};
  static constexpr int kFrameMilliseconds = 30;
  static constexpr int kJitterMilliseconds = 50;
  static constexpr QPoint kOffset{80, 40};

  // `owner` is the main window; the mascot belongs to it and follows it.
  explicit MascotWindow(QWidget* owner);

  // Starts and stops both timers (frames and jitter).
  void start();
  void stop();
  bool running() const;

  // The picture shown now (1..9) and the position in kFrameOrder.
  int currentPicture() const { return kFrameOrder[step_]; }
  int step() const { return step_; }
  // Shows the next picture of kFrameOrder, from the start again after the last.
  void nextFrame();
  // Moves the window by one pixel; direction 0..7 goes round the eight
  // neighbours clockwise from the upper left.
  void jitter(int direction);
  // Puts the window at the owner's left + 80, top + 40.
  void placeBesideOwner();

  // Picture n (1..9), drawn for this program: kWidth x kHeight with alpha,
  // or that size times `scale` (the program's logo uses it larger).
  static QImage picture(int n, qreal scale = 1.0);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showPicture();

  QPointer<QWidget> owner_;
  std::vector<QImage> pictures_;
  int step_ = 0;
  QTimer* frameTimer_;
  QTimer* jitterTimer_;
};
