// The receipt's print settings, section "printf" of config.ini:
//   title1..title4  the two titles above and the two closing lines below
//   autoprintf      "保存单据后自动打印": "Y" or "N"; a missing key counts as
//                   on, so a station that never opened the window still
//                   gets its receipts
//   default         "选择默认打印机": "Y" prints on the system's default
//                   printer, anything else on the printer chosen below
// and the printer itself:
//   kind            "escpos" for a receipt printer driven with raw ESC/POS
//                   bytes, anything else for printing through the system
//   printer         the system printer's name (when default is not "Y")
//   port            "cups" for a CUPS raw queue, anything else a device file
//   device          the device file (/dev/usb/lp0)
//   queue           the CUPS queue
//   width           receipt columns: 30 (the usual layout), 32 (58 mm) or 48 (80 mm)
//   drawer          "Y": kick the cash drawer with the receipt of a sale being
//                   posted (ESC/POS only); never on reprints, summaries or
//                   test prints
// Each key has one small reader and writer below.
#pragma once

#include <string>

#include "retail/escpos.h"

class Settings;

struct PrintSettings {
  enum class Kind { System, EscPos };

  std::string title1, title2, title3, title4;
  bool autoPrint = true;
  bool defaultPrinter = false;
  Kind kind = Kind::System;
  std::string printer;
  escpos::Port port = escpos::Port::Device;
  std::string device;
  std::string queue;
  int width = 30;
  bool drawer = false;

  escpos::Target target() const { return {port, device, queue}; }
  // The printer's characters per line for the chosen width.
  int printerColumns() const { return width == 48 ? 48 : 32; }
};

PrintSettings readPrintSettings(const Settings& settings);
void writePrintSettings(Settings& settings, const PrintSettings& p);

// The logic of the window "打印设置": it shows what is stored (both check
// boxes included, so "确定" never switches one off unseen) and writes every
// key on "确定"; closing it any other way writes nothing.
class PrintSettingsForm {
 public:
  static constexpr const char* kNeedsAutoPrint = "自动打印没有选中不可以选择打印设备！";

  PrintSettingsForm(Settings& settings, class Prompts& prompts);

  PrintSettings& values() { return values_; }
  // "选择默认打印机" clicked: refused (message, unchecked again) while
  // "保存单据后自动打印" is unchecked. Returns the box's new state.
  bool setDefaultPrinter(bool checked);
  // "确定": checks the printer fields, writes all keys; false (and a
  // message) when something is missing.
  bool accept();

 private:
  Settings& settings_;
  Prompts& prompts_;
  PrintSettings values_;
};
