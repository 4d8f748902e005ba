// Every key of the settings file "config.ini", typed: where it lives and how
// its text reads. Callers read and write through these (settings.get(key),
// settings.set(key, value)), never through section and key texts of their
// own, so each key is spelt once. The bytes in the file stay as they were:
// the same sections, keys and texts ("真"/"假", and "Y"/"N" for the print
// settings).
#pragma once

#include <string_view>

// A value kept as text.
struct TextSetting {
  std::string_view section;
  std::string_view key;
};

// A yes/no value: only the exact yes text counts as yes. `absentIsYes` is
// the reading of a key that is not in the file (where a key that was never
// written must mean on).
struct FlagSetting {
  std::string_view section;
  std::string_view key;
  std::string_view yes = "真";
  std::string_view no = "假";
  bool absentIsYes = false;
};

namespace setting {

// Written just before the updater starts; the updater reads them.
inline constexpr TextSetting kUpdateVersion{"temp", "版本号"};
inline constexpr TextSetting kUpdateAddress{"temp", "下载地址"};

// The mall session.
inline constexpr TextSetting kMallCookie{"b2b", "cookie"};
// Set after a successful mall sign-in: from then on the new-order watch runs.
inline constexpr FlagSetting kMallSignedIn{"b2b", "b2bdl"};
// The shop id fetched after a mall sign-in (nothing reads it back).
inline constexpr TextSetting kMallShopId{"b2b", "shop"};
// The newest mall order number when mall orders were last saved.
inline constexpr TextSetting kMallLastOrderNo{"b2b", "order_no"};

// "选择框5": also open QR-code pages in the browser (and no mall sign-in at
// start-up while ticked).
inline constexpr FlagSetting kQrInBrowser{"jmpz", "ewm"};
// "本地与服务器同步" of the base-data window.
inline constexpr FlagSetting kSyncGoods{"jmpz", "tb"};
// "不使用商城系统，以后不再提示" of the mall sign-in window.
inline constexpr FlagSetting kNoMall{"jmpz", "scts"};
// Purchase prices hidden in the base-data window.
inline constexpr FlagSetting kHidePurchasePrice{"set", "hide"};

// The receipt's title lines: main title, subtitle and the two closing lines.
inline constexpr TextSetting kReceiptTitle1{"printf", "title1"};
inline constexpr TextSetting kReceiptTitle2{"printf", "title2"};
inline constexpr TextSetting kReceiptTitle3{"printf", "title3"};
inline constexpr TextSetting kReceiptTitle4{"printf", "title4"};
// "保存单据后自动打印": a station that never saved its print settings prints.
inline constexpr FlagSetting kAutoPrint{"printf", "autoprintf", "Y", "N", true};
// "选择默认打印机".
inline constexpr FlagSetting kUseDefaultPrinter{"printf", "default", "Y", "N"};
// How receipts are printed: "system" (through Qt) or "escpos" (raw bytes).
inline constexpr TextSetting kReceiptPrintKind{"printf", "kind"};
// The system printer's name.
inline constexpr TextSetting kReceiptPrinter{"printf", "printer"};
// Where ESC/POS bytes go: "device" (a device file) or "cups" (a raw queue).
inline constexpr TextSetting kReceiptPort{"printf", "port"};
inline constexpr TextSetting kReceiptDevice{"printf", "device"};
inline constexpr TextSetting kReceiptQueue{"printf", "queue"};
// The paper's characters per line: "30", "32" or "48".
inline constexpr TextSetting kReceiptWidth{"printf", "width"};
// Open the cash drawer with the receipt of a sale being posted.
inline constexpr FlagSetting kCashDrawer{"printf", "drawer", "Y", "N"};

// The folder the last report (workbook or PDF) was saved in; the next save
// starts there.
inline constexpr TextSetting kReportFolder{"report", "folder"};

// The main window's size when the program last ended ("1366x768"): the
// next start opens it at that size.
inline constexpr TextSetting kMainWindowSize{"window", "size"};

}  // namespace setting
