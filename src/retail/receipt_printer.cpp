/*
 * Turns receipt text into ESC/POS bytes for the configured target and repeats a failed print while
 * the cashier says yes. print and printSale differ only in whether the drawer kick goes with the
 * bytes.
 */
#include "retail/receipt_printer.h"

#include "data/prompts.h"
#include "retail/escpos.h"

bool EscPosPrinter::print(const std::string& receiptText, std::string* error) {
  return send(receiptText, false, error);
}

bool EscPosPrinter::printSale(const std::string& receiptText, std::string* error) {
  return send(receiptText, settings_.drawer, error);
}

bool EscPosPrinter::send(const std::string& receiptText, bool openDrawer, std::string* error) {
  // The encoder gets the printer's columns (48, else 32), not the layout width, so a 30-column
  // layout is encoded for 32.
  const std::string bytes =
      escpos::encode(receiptText, escpos::Options{settings_.printerColumns(), openDrawer});
  return escpos::send(bytes, settings_.target(), error, lp_);
}

PrintOutcome printWithRetry(ReceiptPrinter& printer, const std::string& receiptText,
                            Prompts& prompts, bool sale) {
  // No retry limit: only a success or a "no" ends the loop, and each try sends the same text.
  for (;;) {
    std::string error;
    // Printed again after a failure, a sale is still the sale being posted.
    const bool printed =
        sale ? printer.printSale(receiptText, &error) : printer.print(receiptText, &error);
    if (printed) return PrintOutcome::Printed;
    if (!prompts.yesNo("小票没有打印出来：" + error + "\r\n单据已经保存。要重新打印吗？",
                       "打印失败", Prompts::Icon::Warning))
      return PrintOutcome::Failed;
  }
}

PrintOutcome printAfterPosting(const PrintSettings& settings, ReceiptPrinter& printer,
                               const std::string& receiptText, Prompts& prompts) {
  if (!settings.autoPrint) return PrintOutcome::NotAsked;
  return printWithRetry(printer, receiptText, prompts, true);
}
