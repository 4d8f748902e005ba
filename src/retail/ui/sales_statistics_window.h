// "商品销售统计": the date box, the supplier choice, the month, year and
// ten-day buttons, "不显示销售数量为0的商品", the caption, the list with its
// "合计" row and the receipts' footer, and two charts of the same period and
// supplier: the takings per day and the goods that took the most. The
// list's menu "导出功能" exports to Excel, prints the list, prints a summary
// on the receipt printer and shows the sale lines behind a row (also on a
// double click).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "data/text_grid.h"
#include "retail/print_settings.h"
#include "retail/receipt_printer.h"
#include "retail/sales_statistics.h"
#include "station/report.h"

class AppContext;
class GridView;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class ReportOutput;

class QChart;
class QChartView;

class SalesStatisticsWindow : public QDialog {
  Q_OBJECT

 public:
  using PrinterFactory = std::function<std::unique_ptr<ReceiptPrinter>(const PrintSettings&)>;
  // Opens the retail database when it is not open yet (the window does not
  // need the retail tab); false, and no window, when it cannot be opened.
  static bool open(AppContext& app, PrinterFactory printers, QWidget* parent);

  SalesStatisticsWindow(AppContext& app, PrinterFactory printers, QWidget* parent = nullptr);

  TextGrid& list() { return list_; }
  TextGrid& detailList() { return details_; }
  const salesstats::Query& query() const { return query_; }
  const salesstats::Statistics& statistics() const { return stats_; }
  const std::vector<salesstats::DayRevenue>& revenue() const { return revenue_; }
  QMenu* exportMenu() const { return menu_; }
  QChart* revenueChart() const { return revenueChart_; }
  QChart* topChart() const { return topChart_; }

  // The actions of the window.
  void setDate(const LocalDateTime& d);  // mode "day", ten-day caption renewed
  void queryMonth();
  void queryYear();
  void queryTenDays();
  void setSupplier(const QString& supplier);
  void setHideUnsold(bool hide);
  // "导出到Excel": the workbook's path, empty when it was not written.
  std::string exportToExcel();
  // "打印": the list as a report (the caption as its title, the receipts'
  // footer under it) in the print preview.
  void printList();
  Report report() const;
  ReportOutput* reportOutput() const { return output_; }
  void printToReceiptPrinter();
  // "查看详情" of a list row (1..n): the lines behind it in the details
  // window; false for a row with nothing behind it.
  bool showDetails(int row);

  // Set by tests: what opening a written workbook does.
  void setWorkbookOpener(std::function<bool(const std::string&)> opener) {
    openWorkbook_ = std::move(opener);
  }
  // Set by tests: the details window is filled but not shown.
  void setShowDetailsWindow(bool show) { showDetailsWindow_ = show; }

 private:
  void build();
  void compute(salesstats::Mode mode);
  void renderCharts();
  salesstats::Query makeQuery(salesstats::Mode mode) const;

  AppContext& app_;
  PrinterFactory printers_;
  salesstats::Reader reader_;
  salesstats::Query query_;
  salesstats::Statistics stats_;
  std::vector<salesstats::DayRevenue> revenue_;
  TextGrid list_;
  TextGrid details_;
  std::function<bool(const std::string&)> openWorkbook_;
  bool showDetailsWindow_ = true;

  QDateEdit* date_ = nullptr;
  QComboBox* supplier_ = nullptr;
  QPushButton* tenDays_ = nullptr;
  QCheckBox* hide_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* footer_ = nullptr;
  ReportOutput* output_ = nullptr;
  GridView* view_ = nullptr;
  QMenu* menu_ = nullptr;
  QChartView* revenueView_ = nullptr;
  QChartView* topView_ = nullptr;
  QChart* revenueChart_ = nullptr;
  QChart* topChart_ = nullptr;
};
