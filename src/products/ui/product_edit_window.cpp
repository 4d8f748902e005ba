/*
 * Builds and runs the product add/modify dialog: open() lets editframe check the session role
 * before the window is built, the constructor lays the fields out in two form columns and fills
 * them from the list's selected row, and save() hands the form to ProductAdmin. After a successful
 * add, the window switches itself to modify mode on the new row, so later clicks change that
 * product instead of adding it again. In modify mode a SelectionFollower refills the fields
 * whenever the list's chosen row changes. A click anywhere on the hint label is caught by the
 * event filter and opens the mall's help page through a replaceable URL opener.
 */
#include "products/ui/product_edit_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "data/text_grid.h"
#include "station/app_context.h"
#include "station/ui/edit_window_frame.h"
#include "station/ui/theme.h"

using editframe::lineBox;

ProductEditWindow* ProductEditWindow::open(AppContext& app, Mode mode, TextGrid& list,
                                           std::function<void()> refresh, QWidget* parent) {
  // The permission test is ProductAdmin::mayManage on the session role; kNoRight is the text shown
  // when it fails.
  return editframe::openEditWindow<ProductEditWindow>(
      app, ProductAdmin::mayManage(app.session().role), kNoRight, mode, list, std::move(refresh),
      parent);
}

ProductEditWindow::ProductEditWindow(AppContext& app, Mode mode, TextGrid& list,
                                     std::function<void()> refresh, QWidget* parent)
    : QDialog(parent),
      app_(app),
      admin_(app),
      mode_(mode),
      list_(list),
      refresh_(std::move(refresh)),
      openUrl_([](const std::string& url) { QDesktopServices::openUrl(QUrl(qs(url))); }) {
  editframe::setUpEditWindow(this, QStringLiteral("添加（修改）产品"), 560);

  // The mode word captions both the banner and the save button, so a modify window reads "修改" in
  // both places.
  const QString modeText = mode == Mode::Add ? QStringLiteral("添加") : QStringLiteral("修改");

  // The banner hands its title label back through title_, which showModifyMode re-captions after
  // an add turns into a modify.
  QWidget* banner =
      editframe::editBanner(this, modeText + QStringLiteral("产品"),
                            QStringLiteral("单位可选：瓶/塑瓶/袋/盒/杯/屋/箱/件"), false, &title_);

  id_ = lineBox(QStringLiteral("编辑框_编号"), this);
  name_ = lineBox(QStringLiteral("编辑框_品名"), this);
  spec_ = lineBox(QStringLiteral("编辑框_规格"), this);
  // The unit choices are ProductAdmin::kUnits split at "/"; fill() puts the stored unit in as edit
  // text, and form() reads it back from currentText.
  unit_ = editframe::choiceBox(QStringLiteral("组合框_单位"), qs(ProductAdmin::kUnits).split('/'),
                               this);
  buy_ = lineBox(QStringLiteral("编辑框_进价"), this);
  sales_ = lineBox(QStringLiteral("编辑框_售价"), this);
  // Index i is labelled VIP(i + 2), so the five boxes are VIP2 to VIP6; the sales price counts as
  // VIP1, as the hint says.
  for (int i = 0; i < 5; ++i) {
    vip_[static_cast<std::size_t>(i)] = lineBox(QStringLiteral("编辑框_VIP%1").arg(i + 2), this);
  }
  code_ = lineBox(QStringLiteral("编辑框_厂家编号"), this);
  // Stock-in and stock-out travel with the product but are not edited here.
  tockr_ = lineBox(QStringLiteral("编辑框_入库"), this);
  tockc_ = lineBox(QStringLiteral("编辑框_出库"), this);
  // These stay hidden, but fill() sets them and form() reads them back, so a save carries the
  // stock figures through unchanged.
  tockr_->hide();
  tockc_->hide();

  hint_ = new QLabel(this);
  hint_->setObjectName("hint");
  hint_->setWordWrap(true);
  hint_->setTextFormat(Qt::RichText);
  // The span takes the theme's brand colour and an underline so it looks like a link; the label
  // holds no anchor, and the click is handled in eventFilter.
  hint_->setText(
      QStringLiteral("售价即VIP1的价格，VIP2至VIP6依次对应客户的等级，按客户等级取价。"
                     "<span style=\"color:%1; text-decoration:underline\">点击查看说明</span>")
          .arg(theme::colour(theme::Colour::Brand).name()));
  hint_->setCursor(Qt::PointingHandCursor);
  // The whole label is the link.
  hint_->installEventFilter(this);
  closeAfter_ = editframe::closeAfterBox(this);
  save_ = editframe::primaryButton(modeText, QStringLiteral("确定"), this);

  auto label = [this](const QString& text) { return editframe::fieldLabel(text, this); };
  auto* left = new QFormLayout;
  left->setVerticalSpacing(8);
  left->setHorizontalSpacing(10);
  left->addRow(label(QStringLiteral("编号：")), id_);
  left->addRow(label(QStringLiteral("品名：")), name_);
  left->addRow(label(QStringLiteral("规格：")), spec_);
  left->addRow(label(QStringLiteral("单位：")), unit_);
  left->addRow(label(QStringLiteral("进价：")), buy_);
  left->addRow(label(QStringLiteral("售价：")), sales_);
  auto* right = new QFormLayout;
  right->setVerticalSpacing(8);
  right->setHorizontalSpacing(10);
  for (int i = 0; i < 5; ++i) {
    right->addRow(label(QStringLiteral("VIP%1：").arg(i + 2)), vip_[static_cast<std::size_t>(i)]);
  }
  right->addRow(label(QStringLiteral("厂家编号：")), code_);
  auto* columns = new QHBoxLayout;
  columns->setContentsMargins(22, 16, 22, 4);
  columns->setSpacing(24);
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);

  auto* bottom = new QVBoxLayout;
  bottom->setContentsMargins(22, 8, 22, 18);
  bottom->setSpacing(10);
  bottom->addWidget(hint_);
  auto* row = new QHBoxLayout;
  row->addWidget(closeAfter_);
  row->addStretch(1);
  save_->setMinimumWidth(160);
  row->addWidget(save_);
  bottom->addLayout(row);

  editframe::stackEditWindow(this, banner, columns, bottom);

  // Both modes start from the row selected at opening; only modify mode keeps following later
  // selections.
  fill(ProductAdmin::formFor(ProductAdmin::selectedRow(list_)));
  if (mode == Mode::Modify) followSelection();

  connect(save_, &QPushButton::clicked, this, &ProductEditWindow::save);
}

// Copies every ProductForm field, the hidden stock fields included, so that form() right after
// returns the same values.
void ProductEditWindow::fill(const ProductForm& f) {
  id_->setText(qs(f.id));
  name_->setText(qs(f.name));
  spec_->setText(qs(f.spec));
  unit_->setEditText(qs(f.unit));
  buy_->setText(qs(f.buy));
  sales_->setText(qs(f.sales));
  tockr_->setText(qs(f.tockr));
  tockc_->setText(qs(f.tockc));
  for (std::size_t i = 0; i < 5; ++i) vip_[i]->setText(qs(f.vip[i]));
  code_->setText(qs(f.code));
}

// Reads the boxes' texts exactly as they stand; no checking happens here, and ProductAdmin judges
// the values when they are saved.
ProductForm ProductEditWindow::form() const {
  ProductForm f;
  f.id = ss(id_->text());
  f.name = ss(name_->text());
  f.spec = ss(spec_->text());
  f.unit = ss(unit_->currentText());
  f.buy = ss(buy_->text());
  f.sales = ss(sales_->text());
  f.tockr = ss(tockr_->text());
  f.tockc = ss(tockc_->text());
  for (std::size_t i = 0; i < 5; ++i) f.vip[i] = ss(vip_[i]->text());
  f.code = ss(code_->text());
  return f;
}

// Assigning to follower_ destroys any earlier follower, and owning it ties the following to the
// window's lifetime.
void ProductEditWindow::followSelection() {
  follower_ = std::make_unique<editframe::SelectionFollower>(
      list_, [this](int row) { fill(ProductAdmin::formFor(ProductAdmin::rowOf(list_, row))); });
}

void ProductEditWindow::save() {
  const editframe::OneSave once(save_);
  ProductForm f = form();
  // Modify changes the row selected at the moment of the click, not the row the window opened on;
  // refresh and close-after run only on Done.
  if (mode_ == Mode::Modify) {
    if (admin_.modify(f, ProductAdmin::selectedRow(list_)) == ProductAdmin::Outcome::Done)
      editframe::afterSave(this, refresh_, closeAfter_);
    return;
  }
  // Any outcome but Done leaves the window in add mode, with the fields as typed, for another try.
  if (admin_.add(f) != ProductAdmin::Outcome::Done) return;
  // From now on the window edits the product just added: it is the list's
  // chosen row (a change keeps its mall id), and another click changes it
  // instead of adding it again.
  if (refresh_) refresh_();
  // Added, but its id could not be read (said): the window can't edit it,
  // and a second click must not add it again.
  if (f.id.empty()) {
    close();
    return;
  }
  // add() has written the new product's id into f; a row below 1 (row 0 holds the headers) means
  // it was not found, and the fields stay as typed.
  const int row = editframe::selectRowById(list_, f.id);
  // The id box gets the new id even when no row was found, so the next save's form() carries it.
  id_->setText(qs(f.id));
  if (row >= 1) fill(ProductAdmin::formFor(ProductAdmin::rowOf(list_, row)));
  // The mode is switched before showModifyMode re-captions the title and the button, and before a
  // later click can reach save().
  mode_ = Mode::Modify;
  editframe::showModifyMode(title_, QStringLiteral("产品"), save_);
  followSelection();
  // With "添加后关闭" unchecked, the window stays open in modify mode on the new product.
  if (closeAfter_->isChecked()) close();
}

bool ProductEditWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the hint opens help; every event still goes on to
  // QDialog::eventFilter, so none is swallowed.
  if (watched == hint_ && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) openHelp();
  }
  return QDialog::eventFilter(watched, event);
}

void ProductEditWindow::openHelp() {
  // The URL is the deployment's mallBase followed by kHelpPath; an empty opener set through
  // setUrlOpener makes the click do nothing.
  if (openUrl_) openUrl_(app_.deployment().mallBase + kHelpPath);
}
