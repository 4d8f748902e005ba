/*
 * A dialog that acts as a view over a GoodsEditor's Form. writeForm copies the form into the
 * widgets, and readForm copies the widgets back. Each button action runs readForm, then the editor
 * call, then writeForm, so the editor alone decides the values and the outcome. Typing in the name
 * box is passed to the editor at once, and its regenerated code is shown. In Add mode the dialog
 * also shows the keep-adding check box and the bulk import.
 */
#include "retail/ui/goods_edit_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/ui/edit_window_frame.h"

GoodsEditWindow::GoodsEditWindow(GoodsEditor& editor, const ProductCache& products, QWidget* parent)
    : QDialog(parent), editor_(editor), products_(products) {
  // The mode decides the banner's note and whether the check box and "批量导入" are shown.
  const bool adding = editor_.mode() == GoodsEditor::Mode::Add;
  setWindowTitle(qs(editor_.caption()));
  setObjectName(qs(editor_.caption()));
  setModal(true);
  setMinimumWidth(560);

  QWidget* banner = editframe::editBanner(
      this, qs(editor_.caption()),
      adding ? QStringLiteral("录入本店零售的商品；拼音码随商品名称自动生成，可以修改。")
             : QStringLiteral("修改所选商品的资料。"));

  // Each box carries its field's name as object name, so it can be found by that name.
  auto box = [this](const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  name_ = box(QStringLiteral("商品名称"));
  code_ = box(QStringLiteral("拼音码"));
  spec_ = box(QStringLiteral("规格"));
  price_ = box(QStringLiteral("单价"));
  barcode_ = box(QStringLiteral("条形码"));
  barcode_->setPlaceholderText(QStringLiteral("扫码枪扫描条形码，或输入厂家编号"));
  supplier_ = new QComboBox(this);
  supplier_->setObjectName(QStringLiteral("供货商"));
  supplier_->setPlaceholderText(QStringLiteral("请选择供货商"));
  unit_ = new QComboBox(this);
  unit_->setObjectName(QStringLiteral("单位"));
  // An editable unit box offers the editor's unit choices but also takes any typed unit.
  unit_->setEditable(true);
  for (const std::string& u : GoodsEditor::unitChoices()) unit_->addItem(qs(u));

  auto* grid = new QGridLayout;
  grid->setContentsMargins(22, 18, 22, 6);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(12);
  // Columns 1 and 3 hold the fields and share the spare width; column 2 holds the second label of
  // each row.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  grid->setColumnMinimumWidth(2, 70);
  // Puts the label at col and the field at col + 1 spanning span columns; the barcode's span of 3
  // covers columns 1 to 3.
  auto put = [this, grid](int row, int col, const QString& label, QWidget* field, int span = 1) {
    grid->addWidget(editframe::fieldLabel(label, this), row, col);
    grid->addWidget(field, row, col + 1, 1, span);
  };
  put(0, 0, QStringLiteral("商品名称："), name_);
  put(0, 2, QStringLiteral("拼音码："), code_);
  put(1, 0, QStringLiteral("规格："), spec_);
  put(1, 2, QStringLiteral("单价："), price_);
  put(2, 0, QStringLiteral("供货商："), supplier_);
  put(2, 2, QStringLiteral("单位："), unit_);
  put(3, 0, QStringLiteral("条形码："), barcode_, 3);

  keepAdding_ = new QCheckBox(QStringLiteral("保留当前数据，继续添加商品。"), this);
  keepAdding_->setObjectName(QStringLiteral("保留当前数据，继续添加商品。"));
  import_ = new QPushButton(QStringLiteral("批量导入"), this);
  import_->setObjectName(QStringLiteral("批量导入"));
  import_->setToolTip(QStringLiteral("把服务器商品全部导入为本机商品"));
  // Without this the button could become the dialog's default, and Enter in a box would press it.
  import_->setAutoDefault(false);
  submit_ = new QPushButton(qs(editor_.buttonText()), this);
  submit_->setObjectName(qs(editor_.buttonText()));
  submit_->setProperty("role", "primary");
  submit_->setAutoDefault(false);
  // The check box and the import belong to adding only.
  keepAdding_->setVisible(adding);
  import_->setVisible(adding);

  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(22, 8, 22, 18);
  bottom->setSpacing(10);
  bottom->addWidget(keepAdding_);
  bottom->addStretch(1);
  bottom->addWidget(import_);
  bottom->addWidget(submit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addLayout(grid);
  layout->addLayout(bottom);

  // Runs before the textChanged connection below, so filling the name here does not pass through
  // nameChanged.
  writeForm();
  // Any code typed by hand is replaced by the editor's code each time the name changes.
  connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) {
    editor_.nameChanged(text.toStdString());
    code_->setText(qs(editor_.form().code));
  });
  connect(submit_, &QPushButton::clicked, this, [this] { submitClicked(); });
  connect(import_, &QPushButton::clicked, this, [this] { importClicked(); });
  name_->setFocus();
}

void GoodsEditWindow::readForm() {
  GoodsEditor::Form& f = editor_.form();
  f.name = name_->text().toStdString();
  f.code = code_->text().toStdString();
  f.spec = spec_->text().toStdString();
  f.price = price_->text().toStdString();
  f.unit = unit_->currentText().toStdString();
  f.barcode = barcode_->text().toStdString();
  f.supplierIndex = supplier_->currentIndex();
  f.keepAdding = keepAdding_->isChecked();
}

void GoodsEditWindow::writeForm() {
  // A copy, not a reference: setting the name triggers nameChanged, which rewrites the editor's
  // code, and the copy still holds the form's own code for the code box.
  const GoodsEditor::Form f = editor_.form();
  // The name first: its change refills the code, which then takes the
  // form's own code.
  name_->setText(qs(f.name));
  code_->setText(qs(f.code));
  spec_->setText(qs(f.spec));
  price_->setText(qs(f.price));
  // Clearing the selected choice first lets the edit text alone show the form's unit, including
  // one that is not in the list.
  unit_->setCurrentIndex(-1);
  unit_->setEditText(qs(f.unit));
  barcode_->setText(qs(f.barcode));
  // The supplier items are rebuilt only when their count differs from the form's list. The form's
  // index then selects one, and -1 leaves the placeholder shown.
  if (supplier_->count() != static_cast<int>(f.suppliers.size())) {
    supplier_->clear();
    for (const std::string& s : f.suppliers) supplier_->addItem(qs(s));
  }
  supplier_->setCurrentIndex(f.supplierIndex);
  keepAdding_->setChecked(f.keepAdding);
}

void GoodsEditWindow::focusField(GoodsEditor::Field field) {
  switch (field) {
    case GoodsEditor::Field::Name:
      name_->setFocus();
      break;
    case GoodsEditor::Field::Code:
      code_->setFocus();
      break;
    case GoodsEditor::Field::Spec:
      spec_->setFocus();
      break;
    case GoodsEditor::Field::Price:
      price_->setFocus();
      break;
    case GoodsEditor::Field::Supplier:
      supplier_->setFocus();
      break;
    case GoodsEditor::Field::Unit:
      unit_->setFocus();
      break;
    case GoodsEditor::Field::Barcode:
      barcode_->setFocus();
      break;
    // Leaves the focus where it is.
    case GoodsEditor::Field::None:
      break;
  }
}

// Refused keeps the dialog open and focuses the field the editor names. KeepOpen returns to the
// name box for the next goods. Close accepts the dialog.
void GoodsEditWindow::submitClicked() {
  readForm();
  const GoodsEditor::Outcome outcome = editor_.submit();
  writeForm();
  switch (outcome) {
    case GoodsEditor::Outcome::Refused:
      focusField(editor_.focus());
      break;
    case GoodsEditor::Outcome::KeepOpen:
      name_->setFocus();
      break;
    case GoodsEditor::Outcome::Close:
      accept();
      break;
  }
}

// The boxes are read first so edits made so far are kept; the editor imports from a snapshot of
// the product cache, and writeForm shows the form it leaves.
void GoodsEditWindow::importClicked() {
  readForm();
  editor_.importProducts(*products_.snapshot());
  writeForm();
}
