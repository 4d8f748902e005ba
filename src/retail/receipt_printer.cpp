#include "retail/receipt_printer.h"

#include "data/prompts.h"
#include "retail/escpos.h"

bool EscPosPrinter::print(const std::string& receiptText, std::string* error) {
  const std::string bytes =
      escpos::encode(receiptText, escpos::Options{settings_.printerColumns(), settings_.drawer});
  return escpos::send(bytes, settings_.target(), error, lp_);
}

PrintOutcome printWithRetry(ReceiptPrinter& printer, const std::string& receiptText,
                            Prompts& prompts) {
  for (;;) {
    std::string error;
    if (printer.print(receiptText, &error)) return PrintOutcome::Printed;
    if (!prompts.yesNo("小票没有打印出来：" + error + "\r\n单据已经保存。要重新打印吗？",
                       "打印失败", Prompts::Icon::Warning))
      return PrintOutcome::Failed;
  }
}

PrintOutcome printAfterPosting(const PrintSettings& settings, ReceiptPrinter& printer,
                               const std::string& receiptText, Prompts& prompts) {
  if (!settings.autoPrint) return PrintOutcome::NotAsked;
  return printWithRetry(printer, receiptText, prompts);
}
