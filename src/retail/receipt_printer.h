// Where receipts go: a receipt printer behind ReceiptPrinter. The ESC/POS
// printer (raw bytes to a device file or a CUPS raw queue) is here; printing
// through the system's printers (Qt) is the window side's
// (retail/ui/system_receipt_printer.h).
#pragma once

#include <string>

#include "retail/print_settings.h"

class Prompts;

class ReceiptPrinter {
 public:
  virtual ~ReceiptPrinter() = default;
  // Prints the receipt text; false with the reason in *error. The cash
  // drawer stays shut: reprints, summaries and test prints are no sale.
  virtual bool print(const std::string& receiptText, std::string* error) = 0;
  // The receipt of a sale being posted: the one print that may open the
  // cash drawer (when the settings say so).
  virtual bool printSale(const std::string& receiptText, std::string* error) {
    return print(receiptText, error);
  }
};

class EscPosPrinter : public ReceiptPrinter {
 public:
  explicit EscPosPrinter(const PrintSettings& settings, std::string lpProgram = "lp")
      : settings_(settings), lp_(std::move(lpProgram)) {}
  bool print(const std::string& receiptText, std::string* error) override;
  bool printSale(const std::string& receiptText, std::string* error) override;

 private:
  bool send(const std::string& receiptText, bool openDrawer, std::string* error);

  PrintSettings settings_;
  std::string lp_;
};

enum class PrintOutcome { Printed, NotAsked, Failed };

// Prints until it works or the cashier declines: a failure is told with its
// reason and a reprint offered ("重新打印吗？"). `sale`: the receipt of a sale
// being posted, the only one that opens the cash drawer.
PrintOutcome printWithRetry(ReceiptPrinter& printer, const std::string& receiptText,
                            Prompts& prompts, bool sale = false);
// After a posting: printed (as a sale, drawer and all) only when
// "保存单据后自动打印" is on.
PrintOutcome printAfterPosting(const PrintSettings& settings, ReceiptPrinter& printer,
                               const std::string& receiptText, Prompts& prompts);
