// The supplier edit window "供货商资料【添加】"/"供货商资料【修改】": shows a
// SupplierEditor's form and forwards the click.
#pragma once

#include <QDialog>

#include "retail/supplier_catalog.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The editor is held by reference and must outlive the dialog; every read and write of the fields
// goes through editor_.form().
class SupplierEditWindow : public QDialog {
  Q_OBJECT

 public:
  SupplierEditWindow(SupplierEditor& editor, QWidget* parent = nullptr);

  // "添加"/"修改".
  void submitClicked();

  // These accessors expose the widgets so the form can be driven directly.
  QLineEdit* nameBox() const { return name_; }
  QLineEdit* addressBox() const { return address_; }
  QLineEdit* contactBox() const { return contact_; }
  QLineEdit* phoneBox() const { return phone_; }
  QPlainTextEdit* businessBox() const { return business_; }
  QPushButton* submitButton() const { return submit_; }

 private:
  void readForm();
  void writeForm();

  SupplierEditor& editor_;
  // Set in the constructor and owned by the dialog as their Qt parent.
  QLineEdit* name_;
  QLineEdit* address_;
  QLineEdit* contact_;
  QLineEdit* phone_;
  QPlainTextEdit* business_;
  QPushButton* submit_;
};
