// The print settings window "打印设置": the receipt's four titles, the check
// boxes "保存单据后自动打印" and "选择默认打印机" (both as stored), and the
// printer: a system printer or a receipt printer spoken to in ESC/POS
// through a device file or a CUPS raw queue, with the paper width and the
// cash drawer. "确定" writes every key, "测试打印" prints a sample receipt
// with what the window shows, any other way of closing writes nothing.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "retail/print_settings.h"
#include "retail/receipt_printer.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class Prompts;
class Settings;

class PrintSettingsWindow : public QDialog {
  Q_OBJECT

 public:
  using PrinterFactory = std::function<std::unique_ptr<ReceiptPrinter>(const PrintSettings&)>;

  PrintSettingsWindow(Settings& settings, Prompts& prompts, PrinterFactory printers,
                      QWidget* parent = nullptr);

  // The form's values as the boxes show them.
  PrintSettings shown() const;
  void accepted();
  void testPrint();

 private:
  void showKind();

  PrintSettingsForm form_;
  Prompts& prompts_;
  PrinterFactory printers_;
  QLineEdit* titles_[4] = {};
  QCheckBox* autoPrint_ = nullptr;
  QCheckBox* defaultPrinter_ = nullptr;
  QComboBox* kind_ = nullptr;
  QComboBox* printer_ = nullptr;
  QComboBox* port_ = nullptr;
  QLineEdit* device_ = nullptr;
  QLineEdit* queue_ = nullptr;
  QComboBox* width_ = nullptr;
  QCheckBox* drawer_ = nullptr;
  QWidget* systemRows_ = nullptr;
  QWidget* escposRows_ = nullptr;
};

// A sample receipt for "测试打印" with the titles of the settings.
std::string sampleReceipt(const PrintSettings& settings);
