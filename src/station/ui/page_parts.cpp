#include "station/ui/page_parts.h"

#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/day_time.h"
#include "data/text_grid.h"
#include "data/ui/text_grid_model.h"
#include "station/ui/theme.h"

namespace {

// The drawing of an empty place: a clipboard with a few lines on a soft disc.
QPixmap clipboardPicture() {
  QPixmap pixmap(96, 96);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::colour(theme::Colour::BrandMist));
  p.drawEllipse(QRectF(2, 2, 92, 92));
  p.setBrush(Qt::white);
  p.setPen(QPen(theme::colour(theme::Colour::GlassLine), 2));
  p.drawRoundedRect(QRectF(28, 22, 40, 52), 5, 5);
  p.setBrush(theme::colour(theme::Colour::GlassLine));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(38, 17, 20, 10), 3, 3);
  p.setPen(QPen(theme::colour(theme::Colour::Border), 3, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i)
    p.drawLine(QPointF(36, 40 + i * 10), QPointF(i == 2 ? 50 : 60, 40 + i * 10));
  return pixmap;
}

}  // namespace

namespace pageparts {

QVBoxLayout* pageLayout(QWidget* page, const QString& heading, const QString& note) {
  page->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(22, 16, 22, 14);
  layout->setSpacing(10);
  auto* title = new QLabel(heading, page);
  title->setProperty("role", "heading");
  title->setObjectName("pageHeading");
  layout->addWidget(title);
  if (!note.isEmpty()) {
    auto* line = new QLabel(note, page);
    line->setProperty("role", "note");
    line->setWordWrap(true);
    layout->addWidget(line);
  }
  auto* body = new QVBoxLayout;
  body->setSpacing(10);
  layout->addLayout(body, 1);
  return body;
}

QFrame* panel(QWidget* parent, QVBoxLayout** inner, const QString& title) {
  auto* frame = new QFrame(parent);
  frame->setProperty("role", "panel");
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(14, 10, 14, 12);
  layout->setSpacing(8);
  if (!title.isEmpty()) {
    auto* caption = new QLabel(title, frame);
    caption->setProperty("role", "panelTitle");
    layout->addWidget(caption);
  }
  if (inner) *inner = layout;
  return frame;
}

QPushButton* namedButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(text);
  button->setCursor(Qt::PointingHandCursor);
  // In a dialog Enter would also press the first button: a window decides
  // what Enter does, either a line edit's returnPressed or one button made
  // the default, never both.
  button->setAutoDefault(false);
  return button;
}

QWidget* pendingNote(const QString& text, QWidget* parent) {
  auto* frame = new QFrame(parent);
  frame->setProperty("role", "pending");
  frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto* picture = new QLabel(frame);
  picture->setPixmap(clipboardPicture());
  picture->setAlignment(Qt::AlignCenter);
  auto* label = new QLabel(text, frame);
  label->setObjectName("pendingNote");
  label->setProperty("role", "pendingText");
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->setSpacing(14);
  layout->addStretch(2);
  layout->addWidget(picture);
  layout->addWidget(label);
  layout->addStretch(3);
  return frame;
}

namespace {

// A click into a date box selects the part of the date clicked (the year,
// the month or the day), so that the digits typed next replace it, as in
// any date box: a click on the day and "20" gives the 20th. Without it the
// click only places the cursor inside a part already full, and the digits
// are refused.
class SectionOnClick : public QObject {
 public:
  explicit SectionOnClick(QDateEdit* box) : QObject(box), box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
      return false;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (!edit) return false;
    // The line edit places its cursor (or ends a dragged selection) first.
    static_cast<QObject*>(edit)->event(event);
    if (!edit->hasSelectedText() && box_->currentSection() != QDateTimeEdit::NoSection)
      box_->setSelectedSection(box_->currentSection());
    return true;
  }

 private:
  QDateEdit* box_;
};

}  // namespace

QDateEdit* dateBox(const QString& name, QWidget* parent, int minWidth) {
  auto* box = new QDateEdit(parent);
  box->setObjectName(name);
  box->setCalendarPopup(true);
  box->setDisplayFormat(QStringLiteral("yyyy年MM月dd日"));
  box->setDateRange(toQDate(kFirstStampDay), toQDate(kLastStampDay));
  typeableDates(box);
  if (minWidth > 0) box->setMinimumWidth(minWidth);
  return box;
}

void typeableDates(QDateEdit* box) {
  // A typed date is taken when it is whole (Enter, Tab, leaving the box),
  // not at its first digit: "20" typed into the day is never the 2nd first.
  box->setKeyboardTracking(false);
  if (QLineEdit* edit = box->findChild<QLineEdit*>())
    edit->installEventFilter(new SectionOnClick(box));
}

QDate toQDate(const LocalDateTime& t) { return QDate(t.year, t.month, t.day); }

LocalDateTime fromQDate(const QDate& d) { return LocalDateTime{d.year(), d.month(), d.day()}; }

LocalDateTime dayOf(const QDateEdit* box) { return fromQDate(box->date()); }

}  // namespace pageparts

GridView::GridView(TextGrid& grid, const QString& name, const QString& emptyNote, QWidget* parent)
    : QTableView(parent), model_(new TextGridModel(&grid, this)), emptyNote_(emptyNote) {
  setObjectName(name);
  setAlternatingRowColors(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  verticalHeader()->setDefaultSectionSize(24);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  model_->attach(this);
}

void GridView::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (model_->rowCount() > 0 || emptyNote_.isEmpty()) return;
  QPainter painter(viewport());
  painter.setPen(theme::colour(theme::Colour::TextPlaceholder));
  painter.drawText(viewport()->rect().adjusted(20, 0, -20, 0), Qt::AlignCenter | Qt::TextWordWrap,
                   emptyNote_);
}

PlaceholderPage::PlaceholderPage(int index, const QString& caption, const QString& note,
                                 QWidget* parent)
    : StationPage(index, caption, parent) {
  QVBoxLayout* body = pageparts::pageLayout(this, caption, QString());
  body->addWidget(pageparts::pendingNote(note, this), 1);
}
