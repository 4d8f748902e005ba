// Progress bars drawn on a canvas: the status line's "画板1" and "画板2"
// and any other place a long step shows how far it got.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

// A widget that shows a picture it keeps (a QImage the size of the widget).
// Window thread only: a worker that reports progress hands the numbers over
// with a queued call.
class ProgressCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit ProgressCanvas(QWidget* parent = nullptr);

  // The picture as last drawn (the widget's size).
  const QImage& image() const { return image_; }
  // The text last written on the picture (empty when none); also the tool tip.
  const QString& caption() const { return caption_; }
  void setCaption(const QString& caption);
  // Fills the whole picture with the canvas's background colour.
  void clear();
  // Draws on the picture; repaints the widget afterwards.
  template <typename F>
  void paintWith(F&& f) {
    ensureImage();
    f(image_);
    update();
  }

  QSize sizeHint() const override { return {180, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ensureImage();

  QImage image_;
  QString caption_;
};

// The colour of a Windows colour value 0x00BBGGRR (255 is red, 16711680 blue).
QColor windowsColour(unsigned long value);

// Draws a progress bar and returns the percentage, floor(done / total * 100)
// (0 when total is not positive):
// - clears the canvas;
// - fills a bar from the left edge over done / total of the width and the
//   full height in `colour`;
// - with `showText`, writes `text` at x (default: width / 2 - 40) and y = 4;
// - otherwise with `showNumbers`, writes "done / total  percent%" there.
int drawProgress(ProgressCanvas& canvas, long total, long done, unsigned long colour = 255,
                 const QString& text = {}, bool showText = false, std::optional<int> x = {},
                 bool showNumbers = false);
