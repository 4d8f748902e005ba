/*
 * Builds the home page: a banner with a replaceable notice, a panel of system information labels
 * that the setters fill in later, a panel of the maker's links, and a fixed-width panel holding
 * the animated bottle. The constructor works out the link addresses once from the deployment's
 * site, and each click passes its address to openWebPage. MilkAnimation runs on its own: its timer
 * only bumps a step counter and asks for a repaint, and paintEvent derives every moving part from
 * that counter and the widget's size, so nothing moves until start() is called. LinkLabel turns a
 * completed left click into the clicked signal that the constructor wires to the site link.
 */
#include "shell/ui/home_page.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "data/deployment.h"
#include "shell/ui/web_page.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"
#include "station/ui/theme.h"

namespace {

QString underSite(QString site, const QString& page) {
  if (!site.endsWith('/')) site += '/';
  return site + page;
}

// The picture of the picture button: a small card for the maker's products.
QPixmap productCard() {
  // The card is 236 x 64, the same size the constructor later gives the picture button's icon, so
  // it is shown without scaling.
  QPixmap card(236, 64);
  // Filling with transparent first keeps the corners outside the rounded rectangle see-through.
  card.fill(Qt::transparent);
  QPainter p(&card);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, card.width(), 0);
  sky.setColorAt(0, theme::colour(theme::Colour::Sky));
  sky.setColorAt(1, theme::colour(theme::Colour::SkyLight));
  p.setPen(Qt::NoPen);
  p.setBrush(sky);
  // The rectangle is inset by half a pixel and shrunk by one so the antialiased edge falls inside
  // the pixmap instead of being cut at its border.
  p.drawRoundedRect(QRectF(0.5, 0.5, card.width() - 1, card.height() - 1), 8, 8);
  // A little carton on the left.
  p.setBrush(Qt::white);
  // The carton body spans x 16 to 38 and y 18 to 52; the roof triangle shares its top corners and
  // peaks at (27, 8).
  p.drawRect(QRectF(16, 18, 22, 34));
  QPolygonF roof({QPointF(16, 18), QPointF(27, 8), QPointF(38, 18)});
  p.setBrush(theme::colour(theme::Colour::MilkShade));
  p.drawPolygon(roof);
  p.setBrush(theme::colour(theme::Colour::Sky));
  p.drawRect(QRectF(19, 30, 16, 8));
  p.setPen(Qt::white);
  QFont title = p.font();
  title.setPixelSize(17);
  title.setBold(true);
  p.setFont(title);
  p.drawText(QRectF(52, 8, 180, 26), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("新鲜牛奶 · 产品介绍"));
  // The small font starts as a copy of the bold title font now set on the painter, so bold has to
  // be switched off explicitly.
  QFont note = p.font();
  note.setPixelSize(12);
  note.setBold(false);
  p.setFont(note);
  p.setPen(theme::colour(theme::Colour::BrandSoft));
  p.drawText(QRectF(52, 34, 180, 20), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("点击查看澜汐电子的更多服务"));
  return card;
}

// The "role" property of "info" is for the style sheet, and mouse selection lets the user copy the
// text.
QLabel* infoLine(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setProperty("role", "info");
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// ---- MilkAnimation ---------------------------------------------------------

MilkAnimation::MilkAnimation(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("图片框8"));
  setMinimumSize(180, 200);
  // The timer is a child of the widget and is not started here; nothing animates until start() is
  // called, and stop() freezes the picture at its current step.
  timer_ = new QTimer(this);
  // At 40 ms per step, the picture advances 25 steps per second.
  timer_->setInterval(kStepMilliseconds);
  connect(timer_, &QTimer::timeout, this, &MilkAnimation::step);
}

void MilkAnimation::start() { timer_->start(); }
void MilkAnimation::stop() { timer_->stop(); }
bool MilkAnimation::running() const { return timer_->isActive(); }

void MilkAnimation::step() {
  // paintEvent computes every moving part from this counter, so a step only needs to advance it
  // and schedule a repaint; calling step() by hand moves the picture even while the timer is
  // stopped.
  ++steps_;
  update();
}

void MilkAnimation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = width();
  const double h = height();
  const double cx = w / 2.0;
  // The phase grows by 0.12 per step and drives both wave shifts and the sway of the milk level.
  const double phase = steps_ * 0.12;

  // A soft round backdrop.
  const double disc = std::min(w, h) - 16.0;
  // The backdrop disc is 16 px smaller than the shorter side and centred 6 px below the middle; at
  // the minimum 180 x 200 size its radius is 82.
  QRadialGradient glow(cx, h / 2.0 + 6, disc / 2.0);
  glow.setColorAt(0.0, theme::colour(theme::Colour::BrandSoft));
  glow.setColorAt(1.0, theme::colour(theme::Colour::Milk));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(QPointF(cx, h / 2.0 + 6), disc / 2.0, disc / 2.0);

  // The bottle: neck, shoulders and a rounded body.
  const double bodyW = std::min(96.0, w * 0.48);
  // The body is at most 96 px wide and otherwise 48% of the width, and the neck is 46% of the
  // body. At width 180 the body is 86.4 px and the neck about 39.7 px.
  const double neckW = bodyW * 0.46;
  // Heights stack down from the cap. At height 200: capTop 20, neckTop 36, shoulder 62, bodyTop 80
  // and bottom 182.
  const double capTop = h * 0.10;
  const double neckTop = capTop + 16.0;
  const double shoulder = neckTop + 26.0;
  const double bodyTop = shoulder + 18.0;
  const double bottom = h - 18.0;
  QPainterPath bottle;
  // The outline runs down the left side, round the bottom with 12 px corners, up the right side
  // and back along the neck, so one path serves as the glass fill, the milk clip and the outline.
  bottle.moveTo(cx - neckW / 2, neckTop);
  bottle.lineTo(cx - neckW / 2, shoulder);
  bottle.cubicTo(cx - neckW / 2, shoulder + 10, cx - bodyW / 2, shoulder + 8, cx - bodyW / 2,
                 bodyTop);
  bottle.lineTo(cx - bodyW / 2, bottom - 12);
  bottle.quadTo(cx - bodyW / 2, bottom, cx - bodyW / 2 + 12, bottom);
  bottle.lineTo(cx + bodyW / 2 - 12, bottom);
  bottle.quadTo(cx + bodyW / 2, bottom, cx + bodyW / 2, bottom - 12);
  bottle.lineTo(cx + bodyW / 2, bodyTop);
  bottle.cubicTo(cx + bodyW / 2, shoulder + 8, cx + neckW / 2, shoulder + 10, cx + neckW / 2,
                 shoulder);
  bottle.lineTo(cx + neckW / 2, neckTop);
  bottle.closeSubpath();

  // Glass, tinted light blue so the white milk stands out.
  p.setBrush(theme::colour(theme::Colour::Glass, 210));
  // The glass is filled first so the milk, clipped to the same path, paints over it.
  p.drawPath(bottle);

  // Milk inside, its surface two moving waves.
  const double level = bodyTop + (bottom - bodyTop) * 0.28 + 3.0 * std::sin(phase * 0.35);
  // The save/restore pair brackets the clip, so the outline, shine, cap and label drawn after
  // restore are not cut to the bottle's inside. The milk level sits 28% of the way down the body
  // and sways by up to 3 px: at height 200, about 108.6 ± 3.
  p.save();
  // Clipping to the bottle lets the milk shapes overrun the walls and the bottom; only the inside
  // shows.
  p.setClipPath(bottle);
  // Two layers are drawn, back then front. The second sits 4 px lower, has a smaller amplitude and
  // moves the opposite way (shift −1.3·phase + 1.7), which gives the crossing waves.
  for (int layer = 0; layer < 2; ++layer) {
    QPainterPath surface;
    const double amplitude = layer == 0 ? 4.0 : 3.0;
    const double shift = layer == 0 ? phase : -phase * 1.3 + 1.7;
    const double from = cx - bodyW / 2 - 2;
    const double to = cx + bodyW / 2 + 2;
    // The surface is sampled every 2 px, starting 2 px beyond each wall. The sine's argument grows
    // by π/2 every 14 px, so one wave is 56 px long, about 1.7 waves across a 96 px body.
    for (double x = from; x <= to; x += 2.0) {
      const double y =
          level + layer * 4.0 + amplitude * std::sin(x / 14.0 * std::numbers::pi / 2 + shift);
      // x starts exactly at from, so the first sample begins the path and every later one extends
      // it.
      if (x == from) {
        surface.moveTo(x, y);
      } else {
        surface.lineTo(x, y);
      }
    }
    // The filled shape copies the surface line and closes it below the bottle's bottom; the line
    // itself is stroked separately afterwards as the wave's edge.
    QPainterPath milk = surface;
    milk.lineTo(to, bottom + 2);
    milk.lineTo(from, bottom + 2);
    milk.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(layer == 0 ? theme::colour(theme::Colour::Surface)
                          : theme::colour(theme::Colour::Panel));
    p.drawPath(milk);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(layer == 0 ? theme::colour(theme::Colour::BrandPale)
                             : theme::colour(theme::Colour::MilkDeep),
                  1.6));
    p.drawPath(surface);
  }
  p.setPen(Qt::NoPen);
  // Bubbles rising through the milk.
  p.setBrush(theme::colour(theme::Colour::MilkShade));
  // Each of the five bubbles rises 0.9 px per step, from 6 px above the bottom to 6 px below the
  // milk level, then starts over. Adding i·travel/5 spaces the bubbles a fifth of the path apart.
  for (int i = 0; i < 5; ++i) {
    const double travel = bottom - level - 12.0;
    const double t = std::fmod(steps_ * 0.9 + i * travel / 5.0, travel);
    // Bubbles are spread across the body 16 px in from each wall at (bodyW − 32)/4 spacing, which
    // is 16 px for a 96 px body, and they drift sideways by up to 3 px.
    const double bx = cx - bodyW / 2 + 16 + i * (bodyW - 32) / 4.0 + 3.0 * std::sin(t / 9.0 + i);
    const double by = bottom - 6 - t;
    // Radii cycle by index, so bubbles 0 to 4 get 1.6, 2.4, 3.2, 1.6 and 2.4.
    const double br = 1.6 + (i % 3) * 0.8;
    p.drawEllipse(QPointF(bx, by), br, br);
  }
  p.restore();

  // Glass outline and shine.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(theme::colour(theme::Colour::GlassEdge), 2.2));
  // The outline is stroked after the milk so the glass edge stays on top of it.
  p.drawPath(bottle);
  p.setPen(QPen(theme::colour(theme::Colour::Panel, 220), 3.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(cx - bodyW / 2 + 9, bodyTop + 8), QPointF(cx - bodyW / 2 + 9, bottom - 22));

  // The cap.
  p.setPen(Qt::NoPen);
  p.setBrush(theme::colour(theme::Colour::Brand));
  // The cap is 4 px wider than the neck on each side; at 17 px tall from capTop, it overlaps the
  // neck's top (capTop + 16) by 1 px so no gap shows.
  p.drawRoundedRect(QRectF(cx - neckW / 2 - 4, capTop, neckW + 8, 17), 4, 4);

  // The label on the bottle.
  const QRectF tag(cx - bodyW / 2 + 14, bodyTop + (bottom - bodyTop) * 0.42, bodyW - 28, 30);
  // The label is inset 14 px from each wall and is 30 px tall, with its top 42% of the way down
  // the body.
  p.setBrush(theme::colour(theme::Colour::Brand));
  p.drawRoundedRect(tag, 6, 6);
  QFont font = p.font();
  font.setPixelSize(17);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(tag, Qt::AlignCenter, QStringLiteral("鲜 奶"));
}

// ---- LinkLabel -------------------------------------------------------------

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  // The base handler runs first; clicked is then emitted only for a left-button release still
  // inside the label, so pressing and dragging off cancels the click.
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit clicked();
}

// ---- HomePage --------------------------------------------------------------

HomePage::HomePage(const Deployment& deployment, QWidget* parent)
    : StationPage(tab::kHome, QStringLiteral("首页"), parent) {
  const QString site = QString::fromStdString(deployment.makerSite);
  // The site link opens the address as given, while the text shown on the label below drops one
  // trailing slash.
  siteAddress_ = site;
  registerAddress_ = underSite(site, QStringLiteral("register.html"));
  // This attribute lets a style sheet background be painted for this QWidget subclass.
  setAttribute(Qt::WA_StyledBackground);

  // Banner: the program's name and the notice.
  auto* banner = new QFrame(this);
  banner->setProperty("role", "banner");
  auto* bannerLayout = new QVBoxLayout(banner);
  bannerLayout->setContentsMargins(22, 14, 22, 14);
  bannerLayout->setSpacing(6);
  auto* title = new QLabel(QStringLiteral("禾岚牛奶配送站管理系统"), banner);
  title->setProperty("role", "bannerTitle");
  notice_ = new QLabel(QStringLiteral("欢迎使用澜汐禾岚！"), banner);
  notice_->setObjectName(QStringLiteral("透明标签15"));
  notice_->setProperty("role", "bannerNote");
  notice_->setWordWrap(true);
  bannerLayout->addWidget(title);
  bannerLayout->addWidget(notice_);

  // System information.
  QVBoxLayout* infoLayout = nullptr;
  // The code relies on the panel helper filling infoLayout, because that layout is used right
  // after.
  QFrame* info = pageparts::panel(this, &infoLayout, QStringLiteral("本机信息"));
  address_ = infoLine(QStringLiteral("透明标签49"), QStringLiteral("IP 地 址："), info);
  system_ = infoLine(QStringLiteral("透明标签61"), QStringLiteral("操作系统："), info);
  // Each label starts with its prefix alone; the setters write the same prefix plus the value, so
  // the two texts line up.
  version_ = infoLine(QStringLiteral("透明标签9"), QStringLiteral("软件版本：V"), info);
  infoLayout->addWidget(address_);
  infoLayout->addWidget(system_);
  infoLayout->addWidget(version_);

  // The maker's links.
  QVBoxLayout* linkLayout = nullptr;
  QFrame* links = pageparts::panel(this, &linkLayout, QStringLiteral("澜汐电子"));
  QString shown = site;
  // Only the displayed text loses the trailing slash; the tooltip keeps the full address.
  if (shown.endsWith('/')) shown.chop(1);
  siteLink_ = new LinkLabel(QStringLiteral("官方网站：") + shown, links);
  siteLink_->setObjectName("siteLink");
  siteLink_->setProperty("role", "link");
  siteLink_->setCursor(Qt::PointingHandCursor);
  siteLink_->setToolTip(site);
  registerButton_ = pageparts::namedButton(QStringLiteral("基本信息登记"), links);
  registerButton_->setProperty("role", "primary");
  pictureButton_ = new QToolButton(links);
  pictureButton_->setObjectName("pictureLink");
  // The product address lives in the button's "tag" property and pictureAddress() reads it back,
  // so it must be set before the tooltip below.
  pictureButton_->setProperty("tag", underSite(site, QStringLiteral("products.html")));
  pictureButton_->setIcon(QIcon(productCard()));
  pictureButton_->setIconSize(QSize(236, 64));
  pictureButton_->setAutoRaise(true);
  pictureButton_->setCursor(Qt::PointingHandCursor);
  pictureButton_->setToolTip(pictureAddress());
  auto* linkRow = new QHBoxLayout;
  linkRow->addWidget(siteLink_, 1);
  linkRow->addWidget(registerButton_);
  linkLayout->addLayout(linkRow);
  linkLayout->addWidget(pictureButton_, 0, Qt::AlignLeft);

  // Each handler reads its address when clicked. For the picture button that is the current "tag"
  // property, so changing that property changes where the button leads.
  connect(siteLink_, &LinkLabel::clicked, this, [this] { openWebPage(siteAddress_); });
  connect(registerButton_, &QPushButton::clicked, this, [this] { openWebPage(registerAddress_); });
  connect(pictureButton_, &QToolButton::clicked, this, [this] { openWebPage(pictureAddress()); });

  // The animated picture.
  QVBoxLayout* pictureLayout = nullptr;
  QFrame* picture = pageparts::panel(this, &pictureLayout, QStringLiteral("今日鲜奶"));
  animation_ = new MilkAnimation(picture);
  pictureLayout->addWidget(animation_, 1);

  auto* left = new QVBoxLayout;
  left->setSpacing(12);
  left->addWidget(info);
  left->addWidget(links);
  // The stretch keeps the two panels at the top of the left column.
  left->addStretch();
  auto* body = new QHBoxLayout;
  body->setSpacing(14);
  // The left column takes all spare width, while the picture panel is held at 250 px.
  body->addLayout(left, 1);
  body->addWidget(picture);
  picture->setFixedWidth(250);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(18, 16, 18, 14);
  layout->setSpacing(14);
  layout->addWidget(banner);
  layout->addLayout(body, 1);
}

// This replaces the whole notice, including the initial welcome text.
void HomePage::setNotice(const QString& text) { notice_->setText(text); }

void HomePage::setPublicAddress(const QString& text) {
  // The prefix is written again on each call, so each call replaces the previous value instead of
  // appending to it.
  address_->setText(QStringLiteral("IP 地 址：") + text);
}

void HomePage::setSystemName(const QString& text) {
  system_->setText(QStringLiteral("操作系统：") + text);
}

void HomePage::setVersion(const QString& version) {
  version_->setText(QStringLiteral("软件版本：V") + version);
}

// If the property is missing, the QVariant converts to an empty string.
QString HomePage::pictureAddress() const { return pictureButton_->property("tag").toString(); }
