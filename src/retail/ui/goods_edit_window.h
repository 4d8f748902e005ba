// The goods edit window "添加商品"/"修改商品": shows a GoodsEditor's form and
// forwards the clicks; the checks and statements are the editor's.
#pragma once

#include <QDialog>

#include "retail/goods_catalog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class GoodsEditWindow : public QDialog {
  Q_OBJECT

 public:
  // `products` is the cloud product cache ("批量导入").
  GoodsEditWindow(GoodsEditor& editor, const ProductCache& products, QWidget* parent = nullptr);

  // "添加"/"修改" and "批量导入".
  void submitClicked();
  void importClicked();

  QLineEdit* nameBox() const { return name_; }
  QLineEdit* codeBox() const { return code_; }
  QLineEdit* specBox() const { return spec_; }
  QLineEdit* priceBox() const { return price_; }
  QComboBox* supplierChoice() const { return supplier_; }
  QComboBox* unitChoice() const { return unit_; }
  QLineEdit* barcodeBox() const { return barcode_; }
  QCheckBox* keepAddingBox() const { return keepAdding_; }
  QPushButton* submitButton() const { return submit_; }
  QPushButton* importButton() const { return import_; }

 private:
  void readForm();
  void writeForm();
  void focusField(GoodsEditor::Field field);

  GoodsEditor& editor_;
  const ProductCache& products_;
  QLineEdit* name_;
  QLineEdit* code_;
  QLineEdit* spec_;
  QLineEdit* price_;
  QComboBox* supplier_;
  QComboBox* unit_;
  QLineEdit* barcode_;
  QCheckBox* keepAdding_;
  QPushButton* submit_;
  QPushButton* import_;
};
