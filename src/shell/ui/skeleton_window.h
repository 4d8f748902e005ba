// The first window of the program until the sign-in window takes its place:
// captioned like the sign-in window, 650 pixels wide, centred horizontally.
#pragma once

#include <QWidget>

class QLabel;

// The caption of the program's first window; the running version is the text
// after "_".
inline constexpr const char* kFirstWindowCaption = "禾岚_2.1.1";
inline constexpr int kFirstWindowWidth = 650;

// left := screen width / 2 - window width / 2; the top is left unchanged.
void centreHorizontally(QWidget* window);

class SkeletonWindow : public QWidget {
  Q_OBJECT

 public:
  explicit SkeletonWindow(QWidget* parent = nullptr);

  QLabel* titleLabel() const { return title_; }

 private:
  QLabel* title_;
};
