// "配送单": the delivery list of one day for one delivery staff member (or
// the whole station): customer, telephone, address, product and quantity,
// in the order of the addresses; printable. Opened from the mall order
// statistics page with its start day and staff box.
#pragma once

#include <QDialog>

#include "data/day_time.h"
#include "data/text_grid.h"
#include "station/report.h"

class AppContext;
class GridView;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class ReportOutput;

class DeliveryListWindow : public QDialog {
  Q_OBJECT

 public:
  DeliveryListWindow(AppContext& app, const LocalDateTime& day, const QString& staffId,
                     QWidget* parent = nullptr);

  TextGrid& grid() { return grid_; }
  QDateEdit* dayBox() const { return day_; }
  QLineEdit* staffBox() const { return staff_; }
  QLabel* noteLabel() const { return note_; }

  // "查询": the list of the chosen day and staff member; false (and the
  // reason told) when 订单 could not be read or the staff id is not digits.
  bool refresh();
  // What "打印预览" and "打印" print: the company, "配送单", the staff
  // member (or 全站) and the day of the last "查询", with the list.
  Report report() const;
  ReportOutput* output() const { return output_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The heading of the boxes as they stand.
  ReportHeading headingNow() const;

  AppContext& app_;
  TextGrid grid_;
  GridView* view_;
  QDateEdit* day_;
  QLineEdit* staff_;
  QLabel* note_;
  ReportOutput* output_;
  ReportHeading heading_;
};
