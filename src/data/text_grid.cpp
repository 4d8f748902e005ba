/*
 * Keeps a table of text rows and reports each change to registered listeners. Changes of shape are
 * bracketed by paired calls, an "about to" call before and the other after, so a view can mirror
 * each step. Every row holds exactly columns_ cells and columnInfo_ has one entry per column;
 * fitted() pads or cuts incoming rows to keep that true. Row 0 is the header: insertRow,
 * removeRows and findRow work only on rows 1 and up, and the methods that add rows create the
 * header first. Shape changes move the current cell silently through setCurrentQuietly, and
 * reportCurrentMove then reports the move by comparing with the position saved at the start.
 */
#include "data/text_grid.h"

#include <algorithm>

#include "data/text.h"

// A negative count becomes 0; the header row is created even with zero columns.
TextGrid::TextGrid(int columns) : columns_(std::max(0, columns)) {
  rows_.emplace_back(static_cast<std::size_t>(columns_));
  columnInfo_.resize(static_cast<std::size_t>(columns_));
}

// The delegated constructor has already sized row 0 and the column info to headers.size(), so the
// moved-in headers match the column count.
TextGrid::TextGrid(std::vector<std::string> headers) : TextGrid(static_cast<int>(headers.size())) {
  rows_[0] = std::move(headers);
}

TextGrid::~TextGrid() {
  // Copy: a listener may remove itself while being told.
  const std::vector<Listener*> listeners = listeners_;
  // Listeners are not unregistered here; each must drop its pointer on gridDestroyed.
  for (Listener* l : listeners) l->gridDestroyed();
}

template <typename F>
void TextGrid::notify(F f) {
  // Copied as in the destructor, so a callback that adds or removes listeners does not disturb the
  // loop.
  const std::vector<Listener*> listeners = listeners_;
  for (Listener* l : listeners) f(*l);
}

std::vector<std::string> TextGrid::fitted(std::vector<std::string> cells) const {
  // Extra cells are cut and missing ones added empty.
  cells.resize(static_cast<std::size_t>(columns_));
  return cells;
}

void TextGrid::setCurrentQuietly(int row, int column) {
  currentRow_ = row;
  currentColumn_ = column;
}

void TextGrid::reportCurrentMove(int oldRow, int oldColumn) {
  if (oldRow == currentRow_ && oldColumn == currentColumn_) return;
  const int row = currentRow_, column = currentColumn_;
  notify([&](Listener& l) { l.currentChanged(row, column); });
}

void TextGrid::setColumnCount(int columns) {
  columns = std::max(0, columns);
  if (columns == columns_) return;
  const int oldRow = currentRow_, oldColumn = currentColumn_;
  // Reported as a full reset, because every row changes width.
  notify([](Listener& l) { l.gridAboutToReset(); });
  columns_ = columns;
  for (auto& r : rows_) r.resize(static_cast<std::size_t>(columns_));
  columnInfo_.resize(static_cast<std::size_t>(columns_));
  // The current row stays. A current column beyond the new count moves to the last column, or the
  // current cell is cleared when no columns remain. Example: current column 4 and a new count of 3
  // gives column 2.
  if (currentColumn_ >= columns_) {
    if (columns_ == 0)
      setCurrentQuietly(-1, -1);
    else
      currentColumn_ = columns_ - 1;
  }
  notify([](Listener& l) { l.gridReset(); });
  // Sent after gridReset, so views learn the new position only once the reset is over.
  reportCurrentMove(oldRow, oldColumn);
}

void TextGrid::setRowCount(int rows) {
  rows = std::max(0, rows);
  // Growth from a grid with no rows starts at row 0, so the first inserted row is the header.
  if (rows > rowCount()) {
    const int first = rowCount();
    const int count = rows - first;
    notify([&](Listener& l) { l.rowsAboutToBeInserted(first, count); });
    rows_.resize(static_cast<std::size_t>(rows), std::vector<std::string>(columns_));
    notify([&](Listener& l) { l.rowsInserted(first, count); });
  } else if (rows < rowCount()) {
    // Zero rows goes through clear(false), because removeRows refuses to remove row 0.
    if (rows == 0) {
      clear(false);
    } else {
      removeRows(rows, rowCount() - rows);
    }
  }
}

void TextGrid::clear(bool keepHeader) {
  const int oldRow = currentRow_, oldColumn = currentColumn_;
  notify([](Listener& l) { l.gridAboutToReset(); });
  rows_.resize(keepHeader && !rows_.empty() ? 1 : 0);
  // The current cell is always dropped, even when the header row was current and is kept.
  setCurrentQuietly(-1, -1);
  notify([](Listener& l) { l.gridReset(); });
  reportCurrentMove(oldRow, oldColumn);
}

std::string TextGrid::cell(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columns_) return {};
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

bool TextGrid::setCell(int row, int column, const std::string& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columns_) return false;
  std::string& c = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  // An unchanged text returns true with no cellChanged call.
  if (c == text) return true;
  c = text;
  notify([&](Listener& l) { l.cellChanged(row, column); });
  return true;
}

std::vector<std::string> TextGrid::row(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return rows_[static_cast<std::size_t>(row)];
}

bool TextGrid::setRow(int row, std::vector<std::string> cells) {
  if (row < 0 || row >= rowCount()) return false;
  cells = fitted(std::move(cells));
  // Each cell goes through setCell, so listeners hear one cellChanged for each cell that actually
  // differs.
  for (int c = 0; c < columns_; ++c) setCell(row, c, cells[static_cast<std::size_t>(c)]);
  return true;
}

void TextGrid::setHeaders(std::vector<std::string> headers) {
  // May reset the whole grid before the header row is written.
  setColumnCount(static_cast<int>(headers.size()));
  if (rows_.empty()) {
    // Inserted as a row, so listeners see the header appear.
    notify([](Listener& l) { l.rowsAboutToBeInserted(0, 1); });
    rows_.emplace_back(static_cast<std::size_t>(columns_));
    notify([](Listener& l) { l.rowsInserted(0, 1); });
  }
  setRow(0, std::move(headers));
}

int TextGrid::addRow(std::vector<std::string> cells) {
  // insertRow at rowCount() is always in range, so adding a row at the end cannot fail.
  if (rows_.empty()) setRowCount(1);
  return insertRow(rowCount(), std::move(cells));
}

void TextGrid::appendRows(std::vector<std::vector<std::string>> rows) {
  // The header is created even when rows is empty.
  if (rows_.empty()) setRowCount(1);
  if (rows.empty()) return;
  const int at = rowCount();
  const int count = static_cast<int>(rows.size());
  notify([&](Listener& l) { l.rowsAboutToBeInserted(at, count); });
  rows_.reserve(rows_.size() + rows.size());
  for (std::vector<std::string>& r : rows) rows_.push_back(fitted(std::move(r)));
  notify([&](Listener& l) { l.rowsInserted(at, count); });
}

int TextGrid::insertRow(int at, std::vector<std::string> cells) {
  // A grid without its header row gets one first, so data rows start at 1.
  if (rows_.empty()) setRowCount(1);
  // at == rowCount() appends; at == 0 is refused, so nothing goes before the header.
  if (at < 1 || at > rowCount()) return -1;
  const int oldRow = currentRow_;
  notify([&](Listener& l) { l.rowsAboutToBeInserted(at, 1); });
  rows_.insert(rows_.begin() + at, fitted(std::move(cells)));
  // Example: current row 3 and an insert at 2 makes row 4 current; the same row stays current.
  if (currentRow_ >= at) ++currentRow_;
  notify([&](Listener& l) { l.rowsInserted(at, 1); });
  reportCurrentMove(oldRow, currentColumn_);
  return at;
}

bool TextGrid::removeRows(int first, int count) {
  if (first < 1 || first >= rowCount() || count < 1) return false;
  // Example: 5 rows, first 3, count 10: count becomes 2, removing rows 3 and 4.
  count = std::min(count, rowCount() - first);
  const int oldRow = currentRow_, oldColumn = currentColumn_;
  notify([&](Listener& l) { l.rowsAboutToBeRemoved(first, count); });
  rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
  if (currentRow_ >= first + count) {
    currentRow_ -= count;
  } else if (currentRow_ >= first) {
    // The current row went away: the row that took its place, else the last.
    currentRow_ = std::min(first, rowCount() - 1);
    // Example: six rows, current row 3, removeRows(2, 3): three rows remain and row 2 becomes
    // current. If no data row remains, the current cell is cleared.
    if (currentRow_ < 1) setCurrentQuietly(-1, -1);
  }
  notify([&](Listener& l) { l.rowsRemoved(first, count); });
  reportCurrentMove(oldRow, oldColumn);
  return true;
}

int TextGrid::findRow(int column, const std::string& text, int from) const {
  if (column < 0 || column >= columns_) return -1;
  // The search never starts below row 1, so the header never matches.
  for (int r = std::max(1, from); r < rowCount(); ++r)
    if (rows_[static_cast<std::size_t>(r)][static_cast<std::size_t>(column)] == text) return r;
  return -1;
}

bool TextGrid::setCurrent(int row, int column) {
  // Row 0 counts as inside, so a header cell can be made current.
  const bool none = row == -1 && column == -1;
  const bool inside = row >= 0 && row < rowCount() && column >= 0 && column < columns_;
  if (!none && !inside) return false;
  if (row == currentRow_ && column == currentColumn_) return true;
  setCurrentQuietly(row, column);
  notify([&](Listener& l) { l.currentChanged(row, column); });
  return true;
}

int TextGrid::columnWidth(int column) const {
  if (column < 0 || column >= columns_) return -1;
  return columnInfo_[static_cast<std::size_t>(column)].width;
}

void TextGrid::fitColumnsToTexts() {
  for (int c = 0; c < columnCount(); ++c) {
    std::size_t longest = 0;
    // cell(r, c) includes row 0, so a long header also sets the width. Example: a longest text of
    // 5 GBK bytes gives 8 × 5 + 8 = 48.
    for (int r = 0; r < rowCount(); ++r) longest = std::max(longest, text::gbkLength(cell(r, c)));
    setColumnWidth(c, static_cast<int>(8 * longest + 8));
  }
}

void TextGrid::setColumnWidth(int column, int width) {
  if (column < 0 || column >= columns_) return;
  // Widths below -1 become -1. Listeners are told even when the value did not change.
  columnInfo_[static_cast<std::size_t>(column)].width = std::max(-1, width);
  notify([&](Listener& l) { l.columnChanged(column); });
}

bool TextGrid::columnEditable(int column) const {
  if (column < 0 || column >= columns_) return false;
  return columnInfo_[static_cast<std::size_t>(column)].editable;
}

void TextGrid::setColumnEditable(int column, bool editable) {
  if (column < 0 || column >= columns_) return;
  columnInfo_[static_cast<std::size_t>(column)].editable = editable;
  notify([&](Listener& l) { l.columnChanged(column); });
}

void TextGrid::addListener(Listener* listener) {
  // A null pointer or an already registered listener is ignored; the grid does not own its
  // listeners.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TextGrid::removeListener(Listener* listener) {
  // Removing a listener that is not registered does nothing.
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}
