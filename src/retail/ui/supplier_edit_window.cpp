/*
 * A modal form over a SupplierEditor. The constructor builds the boxes and copies the editor's
 * form into them. submitClicked copies the boxes back, lets the editor store them, then copies the
 * form out again so any change the editor made shows. The editor's mode picks the banner text, and
 * its caption and button text name the window and the button.
 */
#include "retail/ui/supplier_edit_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/text.h"
#include "station/ui/edit_window_frame.h"

SupplierEditWindow::SupplierEditWindow(SupplierEditor& editor, QWidget* parent)
    : QDialog(parent), editor_(editor) {
  const bool adding = editor_.mode() == SupplierEditor::Mode::Add;
  setWindowTitle(qs(editor_.caption()));
  setObjectName(qs(editor_.caption()));
  setModal(true);
  setMinimumWidth(480);

  QWidget* banner = editframe::editBanner(
      this, qs(editor_.caption()),
      adding ? QStringLiteral("登记一家供货商，商品资料里可以选择它。")
             : QStringLiteral("修改所选供货商；已有商品上的供货商名称不随之改变。"));

  auto box = [this](const QString& name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    return e;
  };
  name_ = box(QStringLiteral("企业名称"));
  address_ = box(QStringLiteral("企业地址"));
  contact_ = box(QStringLiteral("联系人"));
  phone_ = box(QStringLiteral("电话"));
  business_ = new QPlainTextEdit(this);
  business_->setObjectName(QStringLiteral("主营业务"));
  // Tab leaves the box instead of inserting a tab character.
  business_->setTabChangesFocus(true);
  business_->setFixedHeight(84);

  auto* form = new QFormLayout;
  form->setContentsMargins(22, 18, 22, 6);
  form->setHorizontalSpacing(10);
  form->setVerticalSpacing(12);
  form->setLabelAlignment(Qt::AlignRight);
  form->addRow(editframe::fieldLabel(QStringLiteral("企业名称："), this), name_);
  form->addRow(editframe::fieldLabel(QStringLiteral("企业地址："), this), address_);
  form->addRow(editframe::fieldLabel(QStringLiteral("联 系 人："), this), contact_);
  form->addRow(editframe::fieldLabel(QStringLiteral("电    话："), this), phone_);
  form->addRow(editframe::fieldLabel(QStringLiteral("主营业务："), this), business_);

  submit_ = new QPushButton(qs(editor_.buttonText()), this);
  submit_->setObjectName(qs(editor_.buttonText()));
  submit_->setProperty("role", "primary");
  // The submit button is not made the dialog's default button, so only a click submits.
  submit_->setAutoDefault(false);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(22, 8, 22, 18);
  bottom->addStretch(1);
  bottom->addWidget(submit_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addLayout(form);
  layout->addLayout(bottom);

  writeForm();
  connect(submit_, &QPushButton::clicked, this, [this] { submitClicked(); });
  name_->setFocus();
}

void SupplierEditWindow::readForm() {
  SupplierEditor::Form& f = editor_.form();
  f.name = name_->text().toStdString();
  f.address = address_->text().toStdString();
  f.contact = contact_->text().toStdString();
  f.phone = phone_->text().toStdString();
  // The box's line breaks as CR LF, the form the cleaning removes.
  f.business = text::replaceAll(
      text::replaceAll(business_->toPlainText().toStdString(), "\r\n", "\n"), "\n", "\r\n");
}

void SupplierEditWindow::writeForm() {
  const SupplierEditor::Form& f = editor_.form();
  name_->setText(qs(f.name));
  address_->setText(qs(f.address));
  contact_->setText(qs(f.contact));
  phone_->setText(qs(f.phone));
  business_->setPlainText(qs(f.business));
}

void SupplierEditWindow::submitClicked() {
  readForm();
  const bool stored = editor_.submit();
  // The form is copied back even after a failed submit, so the boxes show what the editor kept.
  // Focus then returns to the name.
  writeForm();
  if (stored)
    accept();
  else
    name_->setFocus();
}
