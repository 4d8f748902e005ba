// Building blocks shared by the pages of the main window, so that every page
// has the same look: a heading with a one-line note, white panels, buttons
// named by their texts, and grids that say what they will hold while empty.
// The colours come from the main window's style sheet through the "role"
// property set here.
#pragma once

#include <QLabel>
#include <QString>
#include <QTableView>

#include "data/clock.h"
#include "station/ui/station_page.h"

class QDate;
class QDateEdit;
class QFrame;
class QPushButton;
class QVBoxLayout;
class TextGrid;
class TextGridModel;

namespace pageparts {

// Lays out `page` with a heading and a note line on top; returns the layout
// below them, where the page puts its content.
QVBoxLayout* pageLayout(QWidget* page, const QString& heading, const QString& note);
// A white panel with an optional title; `inner` receives its content layout.
QFrame* panel(QWidget* parent, QVBoxLayout** inner, const QString& title = {});
// A push button whose object name is its text: controllers and tests find the
// program's buttons by the names the users see.
QPushButton* namedButton(const QString& text, QWidget* parent);
// A white panel with a small drawing and a note of what this place of the
// page holds; it grows to fill the room it is given.
QWidget* pendingNote(const QString& text, QWidget* parent);
// A date box of the pages, named: a calendar pop-up, "yyyy年MM月dd日", at
// least `minWidth` wide (0: as wide as it needs). Its day becomes a day
// stamp, so it offers only the days whose stamps have ten digits
// (kFirstStampDay..kLastStampDay).
QDateEdit* dateBox(const QString& name, QWidget* parent, int minWidth = 150);
// A date box whose parts are typed: a click selects the year, month or day
// under it, and the date is taken when it is whole, not at its first digit.
// dateBox's boxes are; others (another display format) call it themselves.
void typeableDates(QDateEdit* box);
// Dates between the boxes and the program (days at midnight).
QDate toQDate(const LocalDateTime& t);
LocalDateTime fromQDate(const QDate& d);
LocalDateTime dayOf(const QDateEdit* box);

}  // namespace pageparts

// A grid of the program (a TextGrid) shown in a table view. While the grid has
// no data rows the view writes a short note in its middle instead of showing
// a blank area.
class GridView : public QTableView {
  Q_OBJECT

 public:
  // The view's object name is `name`, the grid's name in the program.
  GridView(TextGrid& grid, const QString& name, const QString& emptyNote,
           QWidget* parent = nullptr);

  TextGridModel* gridModel() const { return model_; }
  QString emptyNote() const { return emptyNote_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextGridModel* model_;
  QString emptyNote_;
};

// A page whose content another part of the program supplies later: the
// heading and a note of what the page is for.
class PlaceholderPage : public StationPage {
  Q_OBJECT

 public:
  PlaceholderPage(int index, const QString& caption, const QString& note,
                  QWidget* parent = nullptr);
};
