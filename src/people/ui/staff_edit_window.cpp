#include "people/ui/staff_edit_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "data/text_grid.h"
#include "station/app_context.h"
#include "station/ui/area_window.h"
#include "station/ui/edit_window_frame.h"

using editframe::lineBox;

StaffEditWindow* StaffEditWindow::open(AppContext& app, Mode mode, TextGrid& list,
                                       std::function<void()> refresh, QWidget* parent) {
  return editframe::openEditWindow<StaffEditWindow>(app, StaffAdmin::mayManage(app.session().role),
                                                    kNoRight, mode, list, std::move(refresh),
                                                    parent);
}

StaffEditWindow::StaffEditWindow(AppContext& app, Mode mode, TextGrid& list,
                                 std::function<void()> refresh, QWidget* parent)
    : QDialog(parent),
      app_(app),
      admin_(app),
      mode_(mode),
      list_(list),
      refresh_(std::move(refresh)) {
  editframe::setUpEditWindow(this, QStringLiteral("添加（修改）员工"), 380);

  const QString modeText = mode == Mode::Add ? QStringLiteral("添加") : QStringLiteral("修改");

  QWidget* banner = editframe::editBanner(
      this, modeText + QStringLiteral("员工"),
      QStringLiteral("新员工的密码留空时为空密码；修改时不动密码框则保留原密码"), true, &title_);

  id_ = lineBox(QStringLiteral("编辑框_工号"), this);
  name_ = lineBox(QStringLiteral("编辑框_姓名"), this);
  post_ = editframe::choiceBox(QStringLiteral("组合框_职务"), qsList(StaffAdmin::posts()), this);
  // A post is one of the five, never typed: a typed one could name a post
  // with more rights than the staff table knows.
  post_->setEditable(false);
  pay_ = lineBox(QStringLiteral("编辑框_工资"), this);
  tel_ = lineBox(QStringLiteral("编辑框_电话"), this);
  address_ = lineBox(QStringLiteral("编辑框_住址"), this);
  address_->setContextMenuPolicy(Qt::CustomContextMenu);
  address_->setToolTip(QStringLiteral("右键单击：按省、市、区县、乡镇选择住址"));
  cer_ = lineBox(QStringLiteral("编辑框_证件"), this);
  password_ = lineBox(QStringLiteral("编辑框_密码"), this);
  password_->setEchoMode(QLineEdit::Password);
  vip_ = editframe::choiceBox(QStringLiteral("组合框_VIP"), qsList(StaffAdmin::vipLevels()), this);
  mallId_ = lineBox(QStringLiteral("编辑框_商城ID"), this);
  mallId_->setContextMenuPolicy(Qt::CustomContextMenu);
  mallId_->setToolTip(QStringLiteral("右键单击：按电话号码自动获取商城ID"));
  closeAfter_ = editframe::closeAfterBox(this);
  save_ = editframe::primaryButton(modeText, modeText, this);

  auto label = [this](const QString& text) { return editframe::fieldLabel(text, this); };
  auto* form = new QFormLayout;
  form->setContentsMargins(22, 16, 22, 4);
  form->setVerticalSpacing(8);
  form->setHorizontalSpacing(12);
  form->addRow(label(QStringLiteral("工号：")), id_);
  form->addRow(label(QStringLiteral("姓名：")), name_);
  form->addRow(label(QStringLiteral("职务：")), post_);
  form->addRow(label(QStringLiteral("余额：")), pay_);
  form->addRow(label(QStringLiteral("电话：")), tel_);
  form->addRow(label(QStringLiteral("住址：")), address_);
  form->addRow(label(QStringLiteral("证件：")), cer_);
  form->addRow(label(QStringLiteral("密码：")), password_);
  form->addRow(label(QStringLiteral("VIP：")), vip_);
  mallIdLabel_ = label(QStringLiteral("商城ID："));
  form->addRow(mallIdLabel_, mallId_);
  // Without a known mall shop there is no mall id to keep: the row goes and
  // the button moves up into its place.
  form->setRowVisible(mallId_, !app.mall().shopId().empty());

  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(22, 6, 22, 18);
  bottom->setSpacing(10);
  bottom->addWidget(closeAfter_);
  bottom->addWidget(save_);

  editframe::stackEditWindow(this, banner, form, bottom);

  fill(StaffAdmin::formFor(StaffAdmin::selectedRow(list_), mode == Mode::Modify));
  if (mode == Mode::Modify) followSelection();

  connect(save_, &QPushButton::clicked, this, &StaffEditWindow::save);
  connect(mallId_, &QWidget::customContextMenuRequested, this, [this] { fetchMallId(); });
  connect(address_, &QWidget::customContextMenuRequested, this, [this] { pickAddress(); });
}

void StaffEditWindow::followSelection() {
  follower_ = std::make_unique<editframe::SelectionFollower>(
      list_, [this](int row) { fill(StaffAdmin::formFor(StaffAdmin::rowOf(list_, row), true)); });
}

void StaffEditWindow::pickAddress() {
  if (auto address = AreaWindow::compose(app_, this)) address_->setText(*address);
}

void StaffEditWindow::fill(const StaffForm& f) {
  id_->setText(qs(f.id));
  name_->setText(qs(f.name));
  // A stored post that is none of the five shows no choice: saving asks
  // for one.
  post_->setCurrentIndex(post_->findText(qs(f.post)));
  pay_->setText(qs(f.pay));
  tel_->setText(qs(f.tel));
  address_->setText(qs(f.address));
  cer_->setText(qs(f.cer));
  password_->setText(qs(f.password));
  // The level's text, and the item of that number selected.
  vip_->setEditText(qs(f.vip));
  bool isNumber = false;
  const int n = qs(f.vip).toInt(&isNumber);
  if (isNumber && n >= 0 && n < vip_->count()) vip_->setCurrentIndex(n);
  mallId_->setText(qs(f.mallId));
}

StaffForm StaffEditWindow::form() const {
  StaffForm f;
  f.id = ss(id_->text());
  f.name = ss(name_->text());
  f.post = ss(post_->currentText());
  f.pay = ss(pay_->text());
  f.tel = ss(tel_->text());
  f.address = ss(address_->text());
  f.cer = ss(cer_->text());
  f.password = ss(password_->text());
  f.vip = ss(vip_->currentText());
  f.mallId = ss(mallId_->text());
  return f;
}

void StaffEditWindow::save() {
  const editframe::OneSave once(save_);
  StaffForm f = form();
  if (mode_ == Mode::Modify) {
    if (admin_.modify(f, StaffAdmin::selectedRow(list_)) == StaffAdmin::Outcome::Done)
      editframe::afterSave(this, refresh_, closeAfter_);
    return;
  }
  if (admin_.add(f) != StaffAdmin::Outcome::Done) return;
  // From now on the window edits the member just added: the list shows it
  // as the chosen row, the boxes hold it as stored (the password as its
  // digest), and another click changes it instead of adding it again.
  if (refresh_) refresh_();
  // Added, but its id could not be read (said): the window can't edit it,
  // and a second click must not add it again.
  if (f.id.empty()) {
    close();
    return;
  }
  const int row = editframe::selectRowById(list_, f.id);
  id_->setText(qs(f.id));
  pay_->setText(qs(f.pay));
  if (row >= 1) fill(StaffAdmin::formFor(StaffAdmin::rowOf(list_, row), true));
  mode_ = Mode::Modify;
  editframe::showModifyMode(title_, QStringLiteral("员工"), save_);
  followSelection();
  if (closeAfter_->isChecked()) close();
}

void StaffEditWindow::fetchMallId() {
  if (!app_.prompts().okCancel(kAskMallId)) return;
  mallId_->setText(qs(admin_.lookupMallId(ss(tel_->text()))));
}
