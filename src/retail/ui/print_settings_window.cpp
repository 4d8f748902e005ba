/*
 * The dialog over a PrintSettingsForm. The boxes are filled from form_.values() once, in the
 * constructor. shown() reads every box into a fresh PrintSettings. "确定" copies that into the form
 * and closes only when the form accepts. "测试打印" builds a printer from the shown values through the
 * factory and prints sampleReceipt, so nothing is stored. showKind switches between the
 * system-printer row and the ESC/POS rows as the choices change.
 */
#include "retail/ui/print_settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "retail/receipt.h"
#include "station/ui/page_parts.h"
#include "station/ui/qt_text.h"

namespace {}  // namespace

// The fourth value of each item equals price times quantity in hundredths (3.5 × 2 → 700, 12.8 × 1
// → 1280); the total 19.8 is their sum, and 20 paid gives the change 0.2.
std::string sampleReceipt(const PrintSettings& p) {
  ReceiptData d;
  d.title1 = p.title1;
  d.title2 = p.title2;
  d.title3 = p.title3;
  d.title4 = p.title4;
  d.time = "测试打印";
  d.number = "LX0000000000";
  d.items = {{"鲜牛奶", "3.5", "2", 700}, {"高钙早餐奶（屋顶盒）", "12.8", "1", 1280}};
  d.total = "19.8";
  d.payable = "19.8";
  d.payment = "20";
  d.change = "0.2";
  // Laid out for the paper width chosen in the settings.
  return ReceiptText(d, p.width);
}

PrintSettingsWindow::PrintSettingsWindow(Settings& settings, Prompts& prompts,
                                         PrinterFactory printers, QWidget* parent)
    : QDialog(parent), form_(settings, prompts), prompts_(prompts), printers_(std::move(printers)) {
  setObjectName(QStringLiteral("打印设置"));
  setWindowTitle(QStringLiteral("打印设置"));
  setModal(true);
  setMinimumWidth(520);
  // Read only here; later changes to the form do not refresh the boxes.
  const PrintSettings& v = form_.values();

  auto* layout = new QVBoxLayout(this);
  QVBoxLayout* titlesBox = nullptr;
  layout->addWidget(pageparts::panel(this, &titlesBox, QStringLiteral("小票内容")));
  auto* titleForm = new QFormLayout;
  const char* captions[4] = {"打印主标题：", "打印副标题：", "打印结束标题：", "打印结束标题："};
  const std::string values[4] = {v.title1, v.title2, v.title3, v.title4};
  for (int i = 0; i < 4; ++i) {
    titles_[i] = new QLineEdit(qs(values[i]), this);
    titles_[i]->setObjectName(QStringLiteral("title%1").arg(i + 1));
    // The i-th caption labels the box for title i + 1, named "title1" to "title4".
    titleForm->addRow(QString::fromUtf8(captions[i]), titles_[i]);
  }
  titlesBox->addLayout(titleForm);
  autoPrint_ = new QCheckBox(QStringLiteral("保存单据后自动打印"), this);
  autoPrint_->setObjectName(QStringLiteral("保存单据后自动打印"));
  autoPrint_->setChecked(v.autoPrint);
  defaultPrinter_ = new QCheckBox(QStringLiteral("选择默认打印机"), this);
  defaultPrinter_->setObjectName(QStringLiteral("选择默认打印机"));
  defaultPrinter_->setChecked(v.defaultPrinter);
  auto* checks = new QHBoxLayout;
  checks->addWidget(autoPrint_);
  checks->addWidget(defaultPrinter_);
  checks->addStretch();
  titlesBox->addLayout(checks);

  QVBoxLayout* printerBox = nullptr;
  layout->addWidget(pageparts::panel(this, &printerBox, QStringLiteral("打印机")));
  auto* printerForm = new QFormLayout;
  kind_ = new QComboBox(this);
  kind_->setObjectName(QStringLiteral("打印方式"));
  kind_->addItems({QStringLiteral("系统打印机"), QStringLiteral("小票机（ESC/POS）")});
  // Index 1 is ESC/POS and 0 the system printer; shown() maps back the same way.
  kind_->setCurrentIndex(v.kind == PrintSettings::Kind::EscPos ? 1 : 0);
  printerForm->addRow(QStringLiteral("打印方式："), kind_);
  width_ = new QComboBox(this);
  width_->setObjectName(QStringLiteral("纸宽"));
  width_->addItems({QStringLiteral("30 列（常用格式）"), QStringLiteral("58 毫米，32 列"),
                    QStringLiteral("80 毫米，48 列")});
  // 32 maps to row 1, 48 to row 2, and any other width to row 0 (30 columns). A stored width of,
  // say, 40 is therefore saved as 30 after "确定".
  width_->setCurrentIndex(v.width == 32 ? 1 : v.width == 48 ? 2 : 0);
  printerForm->addRow(QStringLiteral("纸宽："), width_);
  printerBox->addLayout(printerForm);

  systemRows_ = new QWidget(this);
  auto* systemForm = new QFormLayout(systemRows_);
  systemForm->setContentsMargins(0, 0, 0, 0);
  printer_ = new QComboBox(systemRows_);
  printer_->setObjectName(QStringLiteral("打印机"));
  printer_->setEditable(true);
  printer_->addItems(QPrinterInfo::availablePrinterNames());
  // The box is editable, so a stored printer name shows even when no such printer is installed.
  printer_->setCurrentText(qs(v.printer));
  systemForm->addRow(QStringLiteral("打印机："), printer_);
  printerBox->addWidget(systemRows_);

  escposRows_ = new QWidget(this);
  auto* escposForm = new QFormLayout(escposRows_);
  escposForm->setContentsMargins(0, 0, 0, 0);
  port_ = new QComboBox(escposRows_);
  port_->setObjectName(QStringLiteral("连接"));
  port_->addItems({QStringLiteral("设备文件"), QStringLiteral("CUPS 打印队列（raw）")});
  port_->setCurrentIndex(v.port == escpos::Port::Cups ? 1 : 0);
  escposForm->addRow(QStringLiteral("连接："), port_);
  device_ = new QLineEdit(qs(v.device), escposRows_);
  device_->setObjectName(QStringLiteral("设备文件"));
  device_->setPlaceholderText(QStringLiteral("/dev/usb/lp0"));
  escposForm->addRow(QStringLiteral("设备文件："), device_);
  queue_ = new QLineEdit(qs(v.queue), escposRows_);
  queue_->setObjectName(QStringLiteral("打印队列"));
  queue_->setPlaceholderText(QStringLiteral("receipt"));
  escposForm->addRow(QStringLiteral("打印队列："), queue_);
  drawer_ = new QCheckBox(QStringLiteral("打印时打开钱箱"), escposRows_);
  drawer_->setObjectName(QStringLiteral("打开钱箱"));
  drawer_->setChecked(v.drawer);
  // An empty label puts the drawer check box under the fields.
  escposForm->addRow(QString(), drawer_);
  printerBox->addWidget(escposRows_);

  auto* buttons = new QHBoxLayout;
  QPushButton* test = pageparts::namedButton(QStringLiteral("测试打印"), this);
  buttons->addWidget(test);
  buttons->addStretch();
  QPushButton* ok = pageparts::namedButton(QStringLiteral("确定"), this);
  ok->setProperty("role", "primary");
  ok->setDefault(true);
  QPushButton* cancel = pageparts::namedButton(QStringLiteral("取消"), this);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);

  // clicked fires only on user clicks. The current auto-print state is put into the form first,
  // and form_.setDefaultPrinter decides the final check state. The printer box is enabled only
  // while the check is off.
  connect(defaultPrinter_, &QCheckBox::clicked, this, [this](bool checked) {
    form_.values().autoPrint = autoPrint_->isChecked();
    defaultPrinter_->setChecked(form_.setDefaultPrinter(checked));
    printer_->setEnabled(!defaultPrinter_->isChecked());
  });
  connect(kind_, &QComboBox::currentIndexChanged, this, [this] { showKind(); });
  connect(port_, &QComboBox::currentIndexChanged, this, [this] { showKind(); });
  connect(test, &QPushButton::clicked, this, &PrintSettingsWindow::testPrint);
  // "确定" goes through accepted() so the values are written before the dialog closes.
  connect(ok, &QPushButton::clicked, this, &PrintSettingsWindow::accepted);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  printer_->setEnabled(!v.defaultPrinter);
  // Called once so the rows match the stored kind and port before the window shows.
  showKind();
}

void PrintSettingsWindow::showKind() {
  const bool escpos = kind_->currentIndex() == 1;
  systemRows_->setVisible(!escpos);
  escposRows_->setVisible(escpos);
  // The device file is editable only for port 0 and the queue only for port 1; both keep their
  // text either way.
  device_->setEnabled(port_->currentIndex() == 0);
  queue_->setEnabled(port_->currentIndex() == 1);
}

PrintSettings PrintSettingsWindow::shown() const {
  PrintSettings p;
  p.title1 = ss(titles_[0]->text());
  p.title2 = ss(titles_[1]->text());
  p.title3 = ss(titles_[2]->text());
  p.title4 = ss(titles_[3]->text());
  p.autoPrint = autoPrint_->isChecked();
  p.defaultPrinter = defaultPrinter_->isChecked();
  p.kind = kind_->currentIndex() == 1 ? PrintSettings::Kind::EscPos : PrintSettings::Kind::System;
  p.printer = ss(printer_->currentText());
  p.port = port_->currentIndex() == 1 ? escpos::Port::Cups : escpos::Port::Device;
  p.device = ss(device_->text());
  p.queue = ss(queue_->text());
  // The reverse of the width mapping in the constructor: rows 1 and 2 give 32 and 48, anything
  // else 30.
  p.width = width_->currentIndex() == 1 ? 32 : width_->currentIndex() == 2 ? 48 : 30;
  p.drawer = drawer_->isChecked();
  return p;
}

void PrintSettingsWindow::accepted() {
  form_.values() = shown();
  // When the form refuses, the dialog stays open, but form_ already holds the shown values.
  if (form_.accept()) accept();
}

void PrintSettingsWindow::testPrint() {
  const PrintSettings p = shown();
  // The printer is made from the shown values, not the stored ones, so a setup can be tried before
  // saving it.
  std::unique_ptr<ReceiptPrinter> printer = printers_(p);
  std::string error;
  // On failure print fills the error text, which the warning shows.
  if (printer->print(sampleReceipt(p), &error))
    prompts_.message("测试小票已送到打印机。");
  else
    prompts_.message("测试打印失败：" + error, "打印失败", Prompts::Icon::Warning);
}
