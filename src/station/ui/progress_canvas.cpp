/*
 * Keeps a picture the size of the widget and draws progress bars onto it. Drawing goes into the
 * QImage through paintWith, and paintEvent only copies that image to the screen with a one-pixel
 * border. ensureImage runs before each clear or draw and on every resize, so the image follows the
 * widget's size. drawProgress clears the canvas, fills the bar, writes the caption and returns the
 * floored percentage.
 */
#include "station/ui/progress_canvas.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "station/ui/theme.h"

namespace {

const QColor kCanvasBackground = theme::colour(theme::Colour::SurfaceLight);

}  // namespace

ProgressCanvas::ProgressCanvas(QWidget* parent) : QWidget(parent) {
  setMinimumSize(60, 14);
  ensureImage();
}

void ProgressCanvas::ensureImage() {
  // A widget not yet laid out can be 0×0; growing to at least 1×1 keeps the image from being null.
  const QSize wanted = size().expandedTo(QSize(1, 1));
  if (image_.size() == wanted) return;
  // On a size change the old picture is copied at the top-left onto a fresh background: a wider
  // widget keeps what was drawn, and a narrower one crops it.
  QImage fresh(wanted, QImage::Format_ARGB32_Premultiplied);
  fresh.fill(kCanvasBackground);
  if (!image_.isNull()) {
    QPainter p(&fresh);
    p.drawImage(0, 0, image_);
  }
  image_ = fresh;
}

void ProgressCanvas::clear() {
  ensureImage();
  image_.fill(kCanvasBackground);
  update();
}

void ProgressCanvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
  p.setPen(theme::colour(theme::Colour::Border));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void ProgressCanvas::resizeEvent(QResizeEvent* event) {
  ensureImage();
  QWidget::resizeEvent(event);
}

// Byte 0 is red, byte 1 green and byte 2 blue, so 0x0000FF00 gives (0, 255, 0).
QColor windowsColour(unsigned long value) {
  return QColor(static_cast<int>(value & 0xff), static_cast<int>((value >> 8) & 0xff),
                static_cast<int>((value >> 16) & 0xff));
}

void ProgressCanvas::setCaption(const QString& caption) {
  caption_ = caption;
  setToolTip(caption);
}

int drawProgress(ProgressCanvas& canvas, long total, long done, unsigned long colour,
                 const QString& text, bool showText, std::optional<int> x, bool showNumbers) {
  // For example, total 3 and done 2 gives 66.67, floored to 66; done 5 of total 4 gives 125, while
  // the bar below stops at the full width.
  const int percent =
      total > 0 ? static_cast<int>(std::floor(static_cast<double>(done) / total * 100.0)) : 0;
  canvas.clear();
  canvas.paintWith([&](QImage& image) {
    QPainter p(&image);
    const int width = image.width();
    if (total > 0 && done > 0) {
      const double share = std::min(1.0, static_cast<double>(done) / total);
      // For example, width 180 and share 0.5 give a 90-pixel bar.
      const int barWidth = static_cast<int>(std::floor(share * width));
      p.fillRect(0, 0, barWidth, image.height(), windowsColour(colour));
    }
    QString caption;
    if (showText) {
      caption = text;
    } else if (showNumbers) {
      caption = QStringLiteral("%1 / %2  %3%").arg(done).arg(total).arg(percent);
    }
    // The caption is set even when empty, so the tool tip from an earlier call is cleared.
    canvas.setCaption(caption);
    if (caption.isEmpty()) return;
    QFont font = p.font();
    // An 18-pixel-high canvas gets 12-pixel text; the size never goes below 9.
    font.setPixelSize(std::max(9, image.height() - 6));
    p.setFont(font);
    p.setPen(Qt::black);
    // For a 180-pixel canvas the default left edge is 50.
    const int left = x.value_or(width / 2 - 40);
    p.drawText(QRect(left, 4, width, image.height()),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
  });
  return percent;
}
