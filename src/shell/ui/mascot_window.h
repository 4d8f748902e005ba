// The mascot: a small milk drop that sits on the main window, hops and blinks,
// and trembles a little. It is a frameless window shaped like its picture,
// sitting over a spot of the main window (the logo of its side panel) and put
// back there whenever the main window moves. Its trembling stays within a
// few pixels of that spot however long it runs.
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
  // How far the trembling may take it from its place, in pixels each way.
  static constexpr int kJitterReach = 2;
  // Its place without a spot: this far into the owner's client area.
  static constexpr QPoint kOffset{80, 40};

  // `owner` is the main window; the mascot belongs to it and follows it,
  // centred over `spot` (a widget of the owner) when given.
  explicit MascotWindow(QWidget* owner, QWidget* spot = nullptr);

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
  // neighbours clockwise from the upper left. A step that would leave
  // kJitterReach around home() goes the other way.
  void jitter(int direction);
  // Where the mascot sits (screen position of its top left).
  QPoint home() const;
  // Puts the window at home().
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
  QPointer<QWidget> spot_;
  std::vector<QImage> pictures_;
  int step_ = 0;
  QTimer* frameTimer_;
  QTimer* jitterTimer_;
};
