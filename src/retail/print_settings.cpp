#include "retail/print_settings.h"

#include "data/prompts.h"
#include "data/text.h"
#include "station/settings.h"

namespace print_keys {
namespace {

std::string read(const Settings& s, const char* key) { return s.readSetting(kSection, key); }
void write(Settings& s, const char* key, const std::string& v) { s.writeSetting(kSection, key, v); }
std::string yesNo(bool on) { return on ? "Y" : "N"; }

}  // namespace

std::string title(const Settings& s, int number) {
  return read(s, ("title" + std::to_string(number)).c_str());
}
void setTitle(Settings& s, int number, const std::string& value) {
  write(s, ("title" + std::to_string(number)).c_str(), value);
}

bool autoPrint(const Settings& s) {
  const std::string v = read(s, "autoprintf");
  return v.empty() || isYes(v);
}
void setAutoPrint(Settings& s, bool on) { write(s, "autoprintf", yesNo(on)); }

bool defaultPrinter(const Settings& s) { return read(s, "default") == "Y"; }
void setDefaultPrinter(Settings& s, bool on) { write(s, "default", yesNo(on)); }

PrintSettings::Kind kind(const Settings& s) {
  return read(s, "kind") == "escpos" ? PrintSettings::Kind::EscPos : PrintSettings::Kind::System;
}
void setKind(Settings& s, PrintSettings::Kind k) {
  write(s, "kind", k == PrintSettings::Kind::EscPos ? "escpos" : "system");
}

std::string printer(const Settings& s) { return read(s, "printer"); }
void setPrinter(Settings& s, const std::string& name) { write(s, "printer", name); }

escpos::Port port(const Settings& s) {
  return read(s, "port") == "cups" ? escpos::Port::Cups : escpos::Port::Device;
}
void setPort(Settings& s, escpos::Port p) {
  write(s, "port", p == escpos::Port::Cups ? "cups" : "device");
}

std::string device(const Settings& s) { return read(s, "device"); }
void setDevice(Settings& s, const std::string& path) { write(s, "device", path); }

std::string queue(const Settings& s) { return read(s, "queue"); }
void setQueue(Settings& s, const std::string& name) { write(s, "queue", name); }

int width(const Settings& s) {
  const std::string v = text::trim(read(s, "width"));
  if (v == "32") return 32;
  if (v == "48") return 48;
  return 30;
}
void setWidth(Settings& s, int w) {
  write(s, "width", std::to_string(w == 32 || w == 48 ? w : 30));
}

bool drawer(const Settings& s) { return read(s, "drawer") == "Y"; }
void setDrawer(Settings& s, bool on) { write(s, "drawer", yesNo(on)); }

}  // namespace print_keys

PrintSettings readPrintSettings(const Settings& s) {
  PrintSettings p;
  p.title1 = print_keys::title(s, 1);
  p.title2 = print_keys::title(s, 2);
  p.title3 = print_keys::title(s, 3);
  p.title4 = print_keys::title(s, 4);
  p.autoPrint = print_keys::autoPrint(s);
  p.defaultPrinter = print_keys::defaultPrinter(s);
  p.kind = print_keys::kind(s);
  p.printer = print_keys::printer(s);
  p.port = print_keys::port(s);
  p.device = print_keys::device(s);
  p.queue = print_keys::queue(s);
  p.width = print_keys::width(s);
  p.drawer = print_keys::drawer(s);
  return p;
}

void writePrintSettings(Settings& s, const PrintSettings& p) {
  print_keys::setTitle(s, 1, p.title1);
  print_keys::setTitle(s, 2, p.title2);
  print_keys::setTitle(s, 3, p.title3);
  print_keys::setTitle(s, 4, p.title4);
  print_keys::setAutoPrint(s, p.autoPrint);
  print_keys::setDefaultPrinter(s, p.defaultPrinter);
  print_keys::setKind(s, p.kind);
  print_keys::setPrinter(s, p.printer);
  print_keys::setPort(s, p.port);
  print_keys::setDevice(s, p.device);
  print_keys::setQueue(s, p.queue);
  print_keys::setWidth(s, p.width);
  print_keys::setDrawer(s, p.drawer);
}

PrintSettingsForm::PrintSettingsForm(Settings& settings, Prompts& prompts)
    : settings_(settings), prompts_(prompts), values_(readPrintSettings(settings)) {}

bool PrintSettingsForm::setDefaultPrinter(bool checked) {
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
  p.device = text::trim(p.device);
  p.queue = text::trim(p.queue);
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
