// A table of text cells: the grids and list views of the program. Row 0 is
// the header row, rows 1..n hold the data; every cell holds its value as
// text, exactly. Controllers read and write a TextGrid; windows show it
// through TextGridModel (data/ui/text_grid_model.h), which listens to it.
//
// A TextGrid belongs to the thread that shows it (the window thread).
#pragma once

#include <string>
#include <vector>

class TextGrid {
 public:
  // Told about every change, so a view can follow. "About to" calls come
  // before the grid changes, the others after.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void gridAboutToReset() {}
    virtual void gridReset() {}
    virtual void rowsAboutToBeInserted(int /*first*/, int /*count*/) {}
    virtual void rowsInserted(int /*first*/, int /*count*/) {}
    virtual void rowsAboutToBeRemoved(int /*first*/, int /*count*/) {}
    virtual void rowsRemoved(int /*first*/, int /*count*/) {}
    // A cell of row 0 changing is a header change.
    virtual void cellChanged(int /*row*/, int /*column*/) {}
    virtual void currentChanged(int /*row*/, int /*column*/) {}
    // Width hint or editability of a column.
    virtual void columnChanged(int /*column*/) {}
    // The grid is being destroyed; the listener must forget it.
    virtual void gridDestroyed() {}
  };

  // A grid with a header row of `columns` empty cells.
  explicit TextGrid(int columns = 0);
  // Sets the header row (and the column count to its size).
  explicit TextGrid(std::vector<std::string> headers);
  ~TextGrid();
  TextGrid(const TextGrid&) = delete;
  TextGrid& operator=(const TextGrid&) = delete;

  // ---- shape --------------------------------------------------------------
  int rowCount() const { return static_cast<int>(rows_.size()); }  // header row included
  int dataRowCount() const { return rowCount() > 0 ? rowCount() - 1 : 0; }
  int columnCount() const { return columns_; }
  // Adds empty cells to or cuts cells from every row.
  void setColumnCount(int columns);
  // Adds empty rows at the end or removes rows from the end; 1 keeps only the
  // header row, 0 leaves no row at all.
  void setRowCount(int rows);
  // Removes the data rows, and the header row too when keepHeader is false.
  void clear(bool keepHeader = true);

  // ---- cells --------------------------------------------------------------
  // Empty text outside the grid.
  std::string cell(int row, int column) const;
  // False (and nothing changes) outside the grid.
  bool setCell(int row, int column, const std::string& text);
  std::vector<std::string> row(int row) const;
  // Cells beyond the column count are ignored, missing ones become empty.
  bool setRow(int row, std::vector<std::string> cells);
  std::string header(int column) const { return cell(0, column); }
  // Row 0 := headers, column count := headers.size(); creates row 0 if
  // there is none.
  void setHeaders(std::vector<std::string> headers);

  // ---- rows ---------------------------------------------------------------
  // Appends a row; returns its index.
  int addRow(std::vector<std::string> cells = {});
  // Rows added at the end in one step: listeners hear of them once, as one
  // block (a list of a hundred thousand goods is not a hundred thousand
  // insertions).
  void appendRows(std::vector<std::vector<std::string>> rows);
  // Inserts a row before `at` (1..rowCount()); returns its index or -1.
  int insertRow(int at, std::vector<std::string> cells = {});
  // Removes `count` rows from `first`; rows beyond the end are not counted.
  // Row 0 can be removed only by clear(false) or setRowCount(0).
  bool removeRows(int first, int count = 1);
  bool removeRow(int row) { return removeRows(row, 1); }
  // The first data row at or after `from` whose cell in `column` is exactly
  // `text`, or -1.
  int findRow(int column, const std::string& text, int from = 1) const;

  // ---- current cell -------------------------------------------------------
  // -1 when there is none. Inserting or removing rows keeps the current cell
  // on the same row while that row survives; when it is removed, the row that
  // takes its place (else the last data row) becomes current. Listeners hear
  // of every move through currentChanged.
  int currentRow() const { return currentRow_; }
  int currentColumn() const { return currentColumn_; }
  // False (nothing changes) unless row and column are inside the grid, or
  // both are -1 (no current cell).
  bool setCurrent(int row, int column);
  bool hasCurrentDataRow() const { return currentRow_ >= 1; }

  // ---- column hints for views ---------------------------------------------
  // Width in pixels; -1 lets the view choose, 0 hides the column.
  int columnWidth(int column) const;
  void setColumnWidth(int column, int width);
  // Every column 8 × the GBK length of its longest text (header included)
  // + 8, so that every text shows whole.
  void fitColumnsToTexts();
  // Whether the user may type into the column's data cells (default: no).
  bool columnEditable(int column) const;
  void setColumnEditable(int column, bool editable);

  // ---- listeners ----------------------------------------------------------
  void addListener(Listener* listener);
  void removeListener(Listener* listener);

 private:
  struct ColumnInfo {
    int width = -1;
    bool editable = false;
  };

  std::vector<std::string> fitted(std::vector<std::string> cells) const;
  void setCurrentQuietly(int row, int column);
  // Tells the listeners when a change of shape moved the current cell.
  void reportCurrentMove(int oldRow, int oldColumn);
  template <typename F>
  void notify(F f);

  int columns_ = 0;
  std::vector<std::vector<std::string>> rows_;
  std::vector<ColumnInfo> columnInfo_;
  int currentRow_ = -1;
  int currentColumn_ = -1;
  std::vector<Listener*> listeners_;
};
