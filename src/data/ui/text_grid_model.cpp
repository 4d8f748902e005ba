/*
 * Turns a TextGrid into a Qt table model by shifting rows by one: model row r is grid row r + 1,
 * and grid row 0 feeds headerData. The nested Forwarder is registered as a grid listener in the
 * constructor. It turns each grid callback into the matching begin/end model call or signal, and
 * pendingRows_ records whether a begin call was made so the end call matches it. attach() connects
 * a view so the current cell flows both ways, with syncing_ breaking the loop. It also reapplies
 * the grid's column width hints whenever a hint changes or the model resets.
 */
#include "data/ui/text_grid_model.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

namespace {

// The model rows [first, first + count) of grid rows; the header row is not a
// model row.
std::pair<int, int> modelRows(int first, int count) {
  // Example: grid rows (0, 3) give model rows starting at 0, two of them. A block holding only the
  // header, (0, 1), gives zero model rows.
  const int from = std::max(first, 1);
  return {from - 1, first + count - from};
}

}  // namespace

TextGridModel::TextGridModel(TextGrid* grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {
  // A null grid gives an empty model with no listener.
  if (grid_) grid_->addListener(&forwarder_);
}

TextGridModel::~TextGridModel() {
  // grid_ is null here if the grid was destroyed first, so a destroyed grid is never touched.
  if (grid_) grid_->removeListener(&forwarder_);
}

int TextGridModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows; the header row is not counted.
  return parent.isValid() || !grid_ ? 0 : grid_->dataRowCount();
}

int TextGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() || !grid_ ? 0 : grid_->columnCount();
}

QVariant TextGridModel::data(const QModelIndex& index, int role) const {
  if (!grid_ || !index.isValid()) return {};
  if (role == Qt::ToolTipRole) {
    // A long text that the column may cut short can be read whole.
    const QString text = QString::fromStdString(grid_->cell(index.row() + 1, index.column()));
    // QString size counts UTF-16 units; texts of up to kLongText units give no tool tip.
    return text.size() > kLongText ? text : QVariant();
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return QString::fromStdString(grid_->cell(index.row() + 1, index.column()));
}

bool TextGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // setCell's result is returned, so an unchanged text is accepted with no dataChanged signal.
  if (!grid_ || !index.isValid() || role != Qt::EditRole) return false;
  // The grid tells us of the change, and we emit dataChanged from there.
  return grid_->setCell(index.row() + 1, index.column(), value.toString().toStdString());
}

QVariant TextGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (!grid_ || role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) return QString::fromStdString(grid_->header(section));
  // Vertical headers show section + 1, the grid row index of that model row.
  return section + 1;
}

Qt::ItemFlags TextGridModel::flags(const QModelIndex& index) const {
  if (!grid_ || !index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  // Only columns the grid marks editable let the view open an editor.
  if (grid_->columnEditable(index.column())) f |= Qt::ItemIsEditable;
  return f;
}

QModelIndex TextGridModel::indexOfCell(int gridRow, int column) const {
  if (!grid_ || gridRow < 1) return {};
  // index() gives an invalid index for a row or column outside the model.
  return index(gridRow - 1, column);
}

void TextGridModel::attach(QAbstractItemView* view) {
  view_ = view;
  // The connections below use the view as their context, so they end when the view is destroyed.
  view->setModel(this);
  for (int c = 0; c < columnCount(); ++c) applyColumnHints(view, c);
  connect(this, &TextGridModel::columnHintChanged, view,
          [this, view](int column) { applyColumnHints(view, column); });
  connect(this, &QAbstractItemModel::modelReset, view, [this, view] {
    for (int c = 0; c < columnCount(); ++c) applyColumnHints(view, c);
  });
  connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // When syncing_ is set, this move came from the grid. When it is not,
            // grid_->setCurrent re-enters through the Forwarder and currentCellChanged, whose
            // handler sees syncing_ and leaves the view alone.
            if (syncing_ || !grid_) return;
            syncing_ = true;
            if (current.isValid())
              grid_->setCurrent(current.row() + 1, current.column());
            else
              grid_->setCurrent(-1, -1);
            syncing_ = false;
          });
  connect(this, &TextGridModel::currentCellChanged, view, [this, view](const QModelIndex& index) {
    // Set while the view is moved, so the view's own currentChanged signal does not write back
    // into the grid.
    if (syncing_) return;
    syncing_ = true;
    view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
  });
  // Pushes the grid's present current cell into the view; otherwise the view would learn of it
  // only at the grid's next move.
  if (grid_) emit currentCellChanged(indexOfCell(grid_->currentRow(), grid_->currentColumn()));
}

void TextGridModel::applyColumnHints(QAbstractItemView* view, int column) {
  if (!grid_) return;
  QHeaderView* header = nullptr;
  if (auto* table = qobject_cast<QTableView*>(view)) header = table->horizontalHeader();
  if (auto* tree = qobject_cast<QTreeView*>(view)) header = tree->header();
  if (!header) return;
  const int width = grid_->columnWidth(column);
  // A hint of -1 leaves the column shown at the view's own width, 0 hides it, and a positive hint
  // is resized through fittedWidth.
  header->setSectionHidden(column, width == 0);
  if (width > 0) header->resizeSection(column, fittedWidth(header, column, width));
}

int TextGridModel::fittedWidth(const QHeaderView* header, int column, int width) const {
  // Never narrower than the column's title (with the header's margins and
  // sort mark), never wider than half the view for a long value, so one
  // address does not push the other columns out of the window.
  const QString title = QString::fromStdString(grid_->header(column));
  // Example: a title 60 pixels wide needs at least 84.
  const int titleWidth = header->fontMetrics().horizontalAdvance(title) + 24;
  // A view not yet laid out has no width to go by.
  const QWidget* view = header->parentWidget();
  // Example: a visible view 1000 wide and a hint of 800 give a cap of 500. A view 200 wide still
  // allows 160. A hidden view applies the hint as it is.
  const int cap = view && view->isVisible() ? std::max(160, view->width() / 2) : width;
  return std::max(titleWidth, std::min(width, cap));
}

void TextGridModel::Forwarder::gridAboutToReset() { m_->beginResetModel(); }

void TextGridModel::Forwarder::gridReset() { m_->endResetModel(); }

void TextGridModel::Forwarder::rowsAboutToBeInserted(int first, int count) {
  const auto [from, n] = modelRows(first, count);
  // Recorded so that rowsInserted calls endInsertRows only after a begin call; a header-only
  // insertion makes none.
  m_->pendingRows_ = n > 0;
  if (m_->pendingRows_) m_->beginInsertRows({}, from, from + n - 1);
}

void TextGridModel::Forwarder::rowsInserted(int first, int count) {
  if (m_->pendingRows_) m_->endInsertRows();
  m_->pendingRows_ = false;
  const int columns = m_->columnCount();
  // An insertion that includes row 0 brings new column titles.
  if (first == 0 && count > 0 && columns > 0)
    emit m_->headerDataChanged(Qt::Horizontal, 0, columns - 1);
}

void TextGridModel::Forwarder::rowsAboutToBeRemoved(int first, int count) {
  const auto [from, n] = modelRows(first, count);
  m_->pendingRows_ = n > 0;
  // Grid removals never include row 0, so n is positive whenever the grid accepted the removal.
  if (m_->pendingRows_) m_->beginRemoveRows({}, from, from + n - 1);
}

void TextGridModel::Forwarder::rowsRemoved(int, int) {
  if (m_->pendingRows_) m_->endRemoveRows();
  m_->pendingRows_ = false;
}

void TextGridModel::Forwarder::cellChanged(int row, int column) {
  // Header cells have no model index, so their changes go out as headerDataChanged.
  if (row == 0) {
    emit m_->headerDataChanged(Qt::Horizontal, column, column);
    return;
  }
  const QModelIndex i = m_->index(row - 1, column);
  emit m_->dataChanged(i, i, {Qt::DisplayRole, Qt::EditRole});
}

void TextGridModel::Forwarder::currentChanged(int row, int column) {
  // A header cell or no current cell gives an invalid index.
  emit m_->currentCellChanged(m_->indexOfCell(row, column));
}

void TextGridModel::Forwarder::columnChanged(int column) { emit m_->columnHintChanged(column); }

void TextGridModel::Forwarder::gridDestroyed() {
  // Reset around clearing grid_, so views drop all rows. Afterwards every method treats the model
  // as empty, and the destructor skips removeListener.
  m_->beginResetModel();
  m_->grid_ = nullptr;
  m_->endResetModel();
}
