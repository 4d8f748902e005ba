/*
 * Moves the receipt print settings between the settings store and a PrintSettings value, and holds
 * the logic of the print settings window. The form loads the stored values once when it is built
 * and edits them in place. It writes them back only when accept passes its checks. Unknown kind,
 * port or width texts read as system printing, a device file and 30 columns.
 */
#include "retail/print_settings.h"

#include "data/prompts.h"
#include "data/text.h"
#include "station/setting_keys.h"
#include "station/settings.h"

namespace {

// The four title keys in order, so that reading and writing index them the same way.
constexpr TextSetting kTitles[] = {setting::kReceiptTitle1, setting::kReceiptTitle2,
                                   setting::kReceiptTitle3, setting::kReceiptTitle4};

}  // namespace

PrintSettings readPrintSettings(const Settings& s) {
  PrintSettings p;
  p.title1 = s.get(kTitles[0]);
  p.title2 = s.get(kTitles[1]);
  p.title3 = s.get(kTitles[2]);
  p.title4 = s.get(kTitles[3]);
  p.autoPrint = s.get(setting::kAutoPrint);
  p.defaultPrinter = s.get(setting::kUseDefaultPrinter);
  p.kind = s.get(setting::kReceiptPrintKind) == "escpos" ? PrintSettings::Kind::EscPos
                                                         : PrintSettings::Kind::System;
  p.printer = s.get(setting::kReceiptPrinter);
  p.port = s.get(setting::kReceiptPort) == "cups" ? escpos::Port::Cups : escpos::Port::Device;
  p.device = s.get(setting::kReceiptDevice);
  p.queue = s.get(setting::kReceiptQueue);
  const std::string width = text::trim(s.get(setting::kReceiptWidth));
  // The width is trimmed first, so " 48" still reads as 48; any other text, empty included, gives
  // 30.
  p.width = width == "32" ? 32 : width == "48" ? 48 : 30;
  p.drawer = s.get(setting::kCashDrawer);
  return p;
}

void writePrintSettings(Settings& s, const PrintSettings& p) {
  s.set(kTitles[0], p.title1);
  s.set(kTitles[1], p.title2);
  s.set(kTitles[2], p.title3);
  s.set(kTitles[3], p.title4);
  s.set(setting::kAutoPrint, p.autoPrint);
  s.set(setting::kUseDefaultPrinter, p.defaultPrinter);
  s.set(setting::kReceiptPrintKind, p.kind == PrintSettings::Kind::EscPos ? "escpos" : "system");
  s.set(setting::kReceiptPrinter, p.printer);
  s.set(setting::kReceiptPort, p.port == escpos::Port::Cups ? "cups" : "device");
  s.set(setting::kReceiptDevice, p.device);
  s.set(setting::kReceiptQueue, p.queue);
  // Only the widths the reader accepts are written, so any other width held in memory is stored as
  // 30.
  s.set(setting::kReceiptWidth, std::to_string(p.width == 32 || p.width == 48 ? p.width : 30));
  s.set(setting::kCashDrawer, p.drawer);
}

PrintSettingsForm::PrintSettingsForm(Settings& settings, Prompts& prompts)
    : settings_(settings), prompts_(prompts), values_(readPrintSettings(settings)) {}

bool PrintSettingsForm::setDefaultPrinter(bool checked) {
  // Only switching the box on is refused; switching it off always goes through.
  if (checked && !values_.autoPrint) {
    prompts_.message(kNeedsAutoPrint);
    values_.defaultPrinter = false;
    return false;
  }
  values_.defaultPrinter = checked;
  return checked;
}

bool PrintSettingsForm::accept() {
  PrintSettings& p = values_;
  // The trimmed texts are the ones checked and the ones stored.
  p.device = text::trim(p.device);
  p.queue = text::trim(p.queue);
  // Device and queue are checked only for ESC/POS printing; system printing stores them as they
  // are.
  if (p.kind == PrintSettings::Kind::EscPos) {
    if (p.port == escpos::Port::Device && p.device.empty()) {
      prompts_.message("请填写小票机的设备文件（例如 /dev/usb/lp0）");
      return false;
    }
    if (p.port == escpos::Port::Cups && !escpos::isQueueName(p.queue)) {
      prompts_.message("请填写小票机的打印队列名称（只用字母、数字、_、- 和 .）");
      return false;
    }
  }
  writePrintSettings(settings_, p);
  return true;
}
