#include "shell/ui/mascot_window.h"

#include <QBitmap>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "station/ui/theme.h"

namespace {

// One pose of the drop: how high it hops, how it is squashed, how open its
// eyes are (1 open, 0 shut).
struct Pose {
  double lift;
  double squash;  // > 1 wider and lower, < 1 taller and narrower
  double eyes;
};

// Picture 1 has landed and is squashed a little, 2-6 rise and stretch up to
// the top of the hop, 7-9 close the eyes.
constexpr Pose kPoses[MascotWindow::kPictureCount] = {
    {0.0, 1.08, 1.0}, {0.5, 1.03, 1.0},  {1.5, 1.0, 1.0},  {2.5, 0.97, 1.0}, {3.2, 0.95, 1.0},
    {4.0, 0.94, 1.0}, {0.0, 1.04, 0.55}, {0.0, 1.04, 0.2}, {0.0, 1.04, 0.0},
};

}  // namespace

MascotWindow::MascotWindow(QWidget* owner, QWidget* spot)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowDoesNotAcceptFocus),
      owner_(owner),
      spot_(spot) {
  setObjectName("mascot");
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFixedSize(kWidth, kHeight);
  for (int n = 1; n <= kPictureCount; ++n) pictures_.push_back(picture(n));
  frameTimer_ = new QTimer(this);
  frameTimer_->setInterval(kFrameMilliseconds);
  connect(frameTimer_, &QTimer::timeout, this, &MascotWindow::nextFrame);
  jitterTimer_ = new QTimer(this);
  jitterTimer_->setInterval(kJitterMilliseconds);
  connect(jitterTimer_, &QTimer::timeout, this,
          [this] { jitter(static_cast<int>(QRandomGenerator::global()->bounded(8))); });
  if (owner_) owner_->installEventFilter(this);
  showPicture();
  placeBesideOwner();
}

void MascotWindow::start() {
  frameTimer_->start();
  jitterTimer_->start();
}

void MascotWindow::stop() {
  frameTimer_->stop();
  jitterTimer_->stop();
}

bool MascotWindow::running() const { return frameTimer_->isActive(); }

void MascotWindow::nextFrame() {
  step_ = (step_ + 1) % static_cast<int>(kFrameOrder.size());
  showPicture();
}

void MascotWindow::jitter(int direction) {
  static constexpr QPoint kSteps[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                       {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};
  const QPoint step = kSteps[((direction % 8) + 8) % 8];
  const QPoint from = pos() - home();
  // Bounce back at the edge of the reach, so hours of trembling never walk
  // the mascot away from its place.
  auto within = [](int offset, int delta) {
    const int to = offset + delta;
    return to > kJitterReach || to < -kJitterReach ? -delta : delta;
  };
  QPoint next = home() + from + QPoint(within(from.x(), step.x()), within(from.y(), step.y()));
  // A mascot that was put elsewhere comes back.
  if (std::abs(next.x() - home().x()) > kJitterReach ||
      std::abs(next.y() - home().y()) > kJitterReach)
    next = home();
  move(next);
}

QPoint MascotWindow::home() const {
  if (spot_) {
    return spot_->mapToGlobal(spot_->rect().center()) - QPoint(kWidth / 2, kHeight / 2) +
           QPoint(1, 1);
  }
  return owner_ ? owner_->mapToGlobal(kOffset) : pos();
}

void MascotWindow::placeBesideOwner() { move(home()); }

void MascotWindow::showPicture() {
  // The picture is the window's shape as well as its background.
  const QImage& image = pictures_[currentPicture() - 1];
  setMask(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
  update();
}

void MascotWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, pictures_[currentPicture() - 1]);
}

bool MascotWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == owner_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                            event->type() == QEvent::Show))
    placeBesideOwner();
  return QWidget::eventFilter(watched, event);
}

QImage MascotWindow::picture(int n, qreal scale) {
  const Pose pose = kPoses[std::clamp(n, 1, kPictureCount) - 1];
  QImage image(qRound(kWidth * scale), qRound(kHeight * scale),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);

  // Shadow on the ground: smaller the higher the drop hops.
  const double shadowWidth = 26.0 - pose.lift * 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(theme::colour(theme::Colour::Shadow, 170));
  p.drawEllipse(QRectF(23.5 - shadowWidth / 2, 43.0, shadowWidth, 4.0));

  // The body: a drop with its point upwards, bottom on the ground when it
  // does not hop.
  const double height = 35.0 / pose.squash;
  const double width = 32.0 * pose.squash;
  const double bottom = 44.5 - pose.lift;
  const double top = bottom - height;
  const double cx = 23.5;
  const double r = width / 2.0;
  const double cy = bottom - r;  // centre of the round part
  QPainterPath body;
  body.moveTo(cx, top);
  body.cubicTo(cx + r * 0.35, top + height * 0.22, cx + r, cy - r * 0.55, cx + r, cy);
  body.arcTo(QRectF(cx - r, cy - r, width, width), 0.0, -180.0);
  body.cubicTo(cx - r, cy - r * 0.55, cx - r * 0.35, top + height * 0.22, cx, top);
  body.closeSubpath();
  QLinearGradient milk(cx - r, top, cx + r, bottom);
  milk.setColorAt(0.0, theme::colour(theme::Colour::Panel));
  milk.setColorAt(0.65, theme::colour(theme::Colour::Milk));
  milk.setColorAt(1.0, theme::colour(theme::Colour::Selection));
  p.setBrush(milk);
  p.setPen(QPen(theme::colour(theme::Colour::GlassEdge), 1.6));
  p.drawPath(body);

  // Shine on the upper left.
  p.setPen(Qt::NoPen);
  p.setBrush(theme::colour(theme::Colour::Panel, 230));
  p.drawEllipse(QRectF(cx - r * 0.62, cy - r * 0.75, 4.0, 6.0));

  // Eyes: ovals that close to a curve in the blink.
  const double eyeY = cy - 1.0;
  const QColor ink = theme::colour(theme::Colour::Ink);
  for (double ex : {cx - 5.5, cx + 5.5}) {
    if (pose.eyes > 0.05) {
      const double eh = 5.0 * pose.eyes;
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      p.drawEllipse(QRectF(ex - 1.7, eyeY - eh / 2, 3.4, std::max(1.2, eh)));
      if (pose.eyes > 0.5) {
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(ex - 0.6, eyeY - eh / 2 + 0.6, 1.3, 1.3));
      }
    } else {
      QPainterPath shut;
      shut.moveTo(ex - 2.2, eyeY);
      shut.quadTo(ex, eyeY + 1.8, ex + 2.2, eyeY);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap));
      p.drawPath(shut);
    }
  }

  // Cheeks and smile.
  p.setPen(Qt::NoPen);
  p.setBrush(theme::colour(theme::Colour::Cheek, 150));
  p.drawEllipse(QRectF(cx - 11.0, eyeY + 2.5, 4.0, 2.6));
  p.drawEllipse(QRectF(cx + 7.0, eyeY + 2.5, 4.0, 2.6));
  QPainterPath smile;
  smile.moveTo(cx - 2.6, eyeY + 4.0);
  smile.quadTo(cx, eyeY + 6.6, cx + 2.6, eyeY + 4.0);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(ink, 1.1, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(smile);
  return image;
}
