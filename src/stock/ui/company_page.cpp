/*
 * Shows the station's six company settings in line edits that stay read-only until editing starts.
 * CompanyInfo::press decides each step of the edit cycle: it gets the typed values, may rewrite
 * them into their stored form, and reports whether they were saved. The page then mirrors
 * info_.editing() in the boxes and the button text. showSettings refills the boxes from the
 * session only while no edit is under way, so showing the page again never overwrites typed input.
 * A right click on the area box and focus on the start box add helpers on top of this cycle.
 */
#include "stock/ui/company_page.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "station/app_context.h"
#include "station/ui/area_window.h"
#include "station/ui/page_index.h"
#include "station/ui/page_parts.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }

// Both arrays are indexed by CompanyPage::Box, so their order must follow that enum: start, end,
// name, phone, mail, area.
const char* const kLabels[CompanyPage::kBoxes] = {"起始时间：",     "结束时间：", "企业名称：",
                                                  "电        话：", "企业邮箱：", "配送区域："};
const char* const kNames[CompanyPage::kBoxes] = {"编辑框_起始时间", "编辑框_结束时间",
                                                 "编辑框_企业名称", "编辑框_电话",
                                                 "编辑框_企业邮箱", "编辑框_配送区域"};

}  // namespace

CompanyPage::CompanyPage(AppContext& app, QWidget* parent)
    : StationPage(tab::kCompany, QStringLiteral("企业信息"), parent), app_(app), info_(app) {
  QVBoxLayout* body = pageparts::pageLayout(
      this, QStringLiteral("企业信息"),
      QStringLiteral("配送站的名称、联系电话、电子邮箱和配送区域，以及允许修改订单的时间段。"));

  QVBoxLayout* inner = nullptr;
  body->addWidget(pageparts::panel(this, &inner, QStringLiteral("本站资料")));
  auto* form = new QFormLayout;
  form->setVerticalSpacing(10);
  form->setHorizontalSpacing(14);
  for (int b = 0; b < kBoxes; ++b) {
    boxes_[b] = new QLineEdit(this);
    boxes_[b]->setObjectName(QString::fromUtf8(kNames[b]));
    // Every box gets the filter, but eventFilter reacts only to the start box.
    boxes_[b]->installEventFilter(this);
    auto* label = new QLabel(QString::fromUtf8(kLabels[b]), this);
    label->setProperty("role", "body");
    form->addRow(label, boxes_[b]);
  }
  boxes_[kStart]->setMaximumWidth(120);
  boxes_[kEnd]->setMaximumWidth(120);
  boxes_[kArea]->setContextMenuPolicy(Qt::CustomContextMenu);
  boxes_[kArea]->setToolTip(QStringLiteral("右键单击：按省、市、区县、乡镇选择配送区域"));
  // The area box's usual context menu is replaced by the area picker.
  connect(boxes_[kArea], &QWidget::customContextMenuRequested, this, [this] { pickArea(); });
  inner->addLayout(form);

  edit_ = new QPushButton(QStringLiteral("修改信息"), this);
  edit_->setObjectName(QStringLiteral("按钮_修改信息"));
  edit_->setProperty("role", "primary");
  edit_->setCursor(Qt::PointingHandCursor);
  auto* hint = new QLabel(QString::fromUtf8(CompanyInfo::kTimeHint), this);
  hint->setProperty("role", "note");
  hint->setWordWrap(true);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(edit_, 0, Qt::AlignTop);
  row->addWidget(hint, 1);
  inner->addLayout(row);
  body->addStretch();

  connect(edit_, &QPushButton::clicked, this, &CompanyPage::editPressed);
  // The boxes start read-only; editing begins only through editPressed.
  showEditing(false);
  showSettings();
}

void CompanyPage::showSettings() {
  // While an edit is under way the typed text is kept rather than replaced by the session's
  // values.
  if (info_.editing()) return;
  const CompanySettings s = CompanyInfo::fromSession(app_.session());
  // These pointers follow the Box order, so each value lands in its own box.
  const std::string* values[kBoxes] = {&s.start, &s.end, &s.name, &s.tel, &s.mail, &s.area};
  for (int b = 0; b < kBoxes; ++b) boxes_[b]->setText(qs(*values[b]));
}

CompanySettings CompanyPage::typed() const {
  return {ss(boxes_[kStart]->text()), ss(boxes_[kEnd]->text()),  ss(boxes_[kName]->text()),
          ss(boxes_[kTel]->text()),   ss(boxes_[kMail]->text()), ss(boxes_[kArea]->text())};
}

void CompanyPage::showEditing(bool editing) {
  for (QLineEdit* b : boxes_) {
    b->setReadOnly(!editing);
    b->setFrame(editing);
    // The theme draws an editable box white and a read-only one on the
    // page's own background.
    b->setProperty("editing", editing);
    // Qt does not re-apply a stylesheet when a dynamic property changes, so unpolish and polish
    // make the "editing" selector take effect.
    b->style()->unpolish(b);
    b->style()->polish(b);
  }
  edit_->setText(editing ? QStringLiteral("确认信息") : QStringLiteral("修改信息"));
}

void CompanyPage::editPressed() {
  // Passed as a modifiable value because press may rewrite it; only a Saved result writes it back
  // into the boxes.
  CompanySettings settings = typed();
  const CompanyInfo::Press result = info_.press(settings);
  if (result == CompanyInfo::Press::Saved) {
    // The stored form: trimmed values, times as "835".
    const std::string* values[kBoxes] = {&settings.start, &settings.end,  &settings.name,
                                         &settings.tel,   &settings.mail, &settings.area};
    for (int b = 0; b < kBoxes; ++b) boxes_[b]->setText(qs(*values[b]));
  }
  // The boxes and the button follow whatever state press left behind, so a refused start or a
  // failed check keeps the page as it was.
  showEditing(info_.editing());
}

void CompanyPage::pickArea() {
  // The address is saved with the other settings: choosing one starts the
  // editing (for a role that may edit) as "修改信息" would.
  if (!info_.editing()) {
    // Starts editing the way the button would; when press does not enter editing, the area window
    // is never opened.
    editPressed();
    if (!info_.editing()) return;
  }
  // A cancelled area window leaves the box text unchanged.
  if (auto address = AreaWindow::compose(app_, this)) boxes_[kArea]->setText(*address);
}

bool CompanyPage::eventFilter(QObject* watched, QEvent* event) {
  // The balloon shows every time the start box gains focus, whether or not it is read-only.
  if (watched == boxes_[kStart] && event->type() == QEvent::FocusIn) {
    app_.prompts().balloon(CompanyInfo::kTimeBalloon);
  }
  // The base filter's result is returned, so the box still handles its own focus event.
  return StationPage::eventFilter(watched, event);
}
