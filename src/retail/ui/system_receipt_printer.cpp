/*
 * Prints receipt text through Qt's printing. The target is a PDF file, a named printer or the
 * default one. The widest line, in GBK columns, sets the column count. The page is as wide as the
 * paper and as long as the lines. The font is scaled so the columns fill the usable width, then
 * each line is painted at the next baseline. makeReceiptPrinter picks this printer or the ESC/POS
 * one by the settings' kind.
 */
#include "retail/ui/system_receipt_printer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <memory>

#include "data/text.h"

namespace {

// Applied on all four sides, and subtracted twice from the paper width.
constexpr double kMarginMm = 2.0;

QFont receiptFont() {
  // A fixed-width face whose Chinese characters are two Latin ones wide.
  for (const char* family : {"WenQuanYi Micro Hei Mono", "Noto Sans Mono CJK SC"}) {
    if (QFontDatabase::families().contains(QString::fromLatin1(family))) {
      QFont f(QString::fromLatin1(family));
      f.setStyleHint(QFont::TypeWriter);
      return f;
    }
  }
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setStyleHint(QFont::TypeWriter);
  return f;
}

}  // namespace

bool SystemReceiptPrinter::print(const std::string& receiptText, std::string* error) {
  QStringList lines = QString::fromStdString(receiptText).split(QStringLiteral("\r\n"));
  // A trailing CR LF leaves an empty last piece: "A\r\nB\r\n" splits into "A", "B", "". Dropping
  // it avoids a blank extra line.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  // Starts at the configured width, so a short receipt still fills the paper. A wider line raises
  // the count and shrinks the font.
  int columns = settings_.width;
  for (const QString& l : lines)
    columns = std::max(columns, static_cast<int>(text::gbkLength(l.toStdString())));

  QPrinter printer(QPrinter::HighResolution);
  if (!pdf_.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf_));
  } else if (!settings_.defaultPrinter && !settings_.printer.empty()) {
    printer.setPrinterName(QString::fromStdString(settings_.printer));
    // A printer that is invalid, or whose name differs from the requested one, counts as not
    // found.
    if (!printer.isValid() || printer.printerName() != QString::fromStdString(settings_.printer)) {
      if (error) *error = "找不到打印机【" + settings_.printer + "】";
      return false;
    }
  } else if (QPrinterInfo::defaultPrinter().isNull()) {
    if (error) *error = "这台电脑没有默认打印机，请在“打印设置”里选择打印机";
    return false;
  }
  // A width of 48 uses 80 mm paper; any other width uses 58 mm.
  const double paperMm = settings_.width == 48 ? 80.0 : 58.0;
  QFont font = receiptFont();
  font.setPointSizeF(10);
  // Fit the widest line into the paper: half-width cells of the font.
  const QFontMetricsF probe(font, &printer);
  const double cell = probe.horizontalAdvance(QLatin1Char('0'));
  const double usableMm = paperMm - 2 * kMarginMm;
  // For 58 mm paper at 600 dpi with 32 columns: 54 / 25.4 * 600 / 32 ≈ 39.9 device pixels per
  // cell.
  const double wantedCell = usableMm / 25.4 * printer.resolution() / columns;
  // Scales 10 pt by the ratio of the wanted cell to the measured one.
  font.setPointSizeF(10 * wantedCell / cell);
  const QFontMetricsF metrics(font, &printer);
  const double lineHeight = metrics.lineSpacing();
  // One line more than the text holds is added as slack below the last line.
  const double heightMm =
      2 * kMarginMm + (lines.size() + 1) * lineHeight / printer.resolution() * 25.4;
  printer.setPageSize(
      QPageSize(QSizeF(paperMm, heightMm), QPageSize::Millimeter, QStringLiteral("receipt")));
  printer.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                         QPageLayout::Millimeter);
  printer.setDocName(QStringLiteral("小票"));
  QPainter painter;
  if (!painter.begin(&printer)) {
    if (error) *error = "打印机没有开始打印（" + printer.printerName().toStdString() + "）";
    return false;
  }
  painter.setFont(font);
  // The first baseline sits one ascent down, so the top line starts at the margin.
  double y = metrics.ascent();
  for (const QString& line : lines) {
    painter.drawText(QPointF(0, y), line);
    y += lineHeight;
  }
  if (!painter.end()) {
    if (error) *error = "打印没有完成";
    return false;
  }
  return true;
}

std::unique_ptr<ReceiptPrinter> makeReceiptPrinter(const PrintSettings& settings) {
  if (settings.kind == PrintSettings::Kind::EscPos)
    return std::make_unique<EscPosPrinter>(settings);
  return std::make_unique<SystemReceiptPrinter>(settings);
}
