// Receipts through the system's printing (Qt): the default printer or the
// one chosen in "打印设置", on a page as wide as the receipt paper (58 mm for
// up to 32 columns, 80 mm for 48) and as long as the receipt, in a
// fixed-width font sized so the receipt's columns fill the paper.
#pragma once

#include <memory>
#include <string>

#include "retail/receipt_printer.h"

class SystemReceiptPrinter : public ReceiptPrinter {
 public:
  // `pdfFile`, when given, makes the printer write a PDF file there instead
  // (for a look at a receipt without paper).
  explicit SystemReceiptPrinter(const PrintSettings& settings, std::string pdfFile = {})
      : settings_(settings), pdf_(std::move(pdfFile)) {}
  bool print(const std::string& receiptText, std::string* error) override;

 private:
  PrintSettings settings_;
  std::string pdf_;
};

// The printer a posting uses for the settings.
std::unique_ptr<ReceiptPrinter> makeReceiptPrinter(const PrintSettings& settings);
