// Shows a TextGrid in a Qt item view: the grid's header row 0 becomes the
// horizontal header, its rows 1..n the model's rows 0..n-1. Edits typed into
// the view go into the grid; every change of the grid becomes the matching
// model signal, so controllers only ever touch the grid.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include "data/text_grid.h"

class QAbstractItemView;
class QHeaderView;

class TextGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TextGridModel(TextGrid* grid, QObject* parent = nullptr);
  ~TextGridModel() override;

  TextGrid* grid() const { return grid_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The model index of a grid cell (invalid for the header row or outside).
  QModelIndex indexOfCell(int gridRow, int column) const;

  // Puts the model into the view and keeps the two in step: the view's
  // current cell follows the grid's and the other way round, and the grid's
  // column width hints are applied (a width of 0 hides the column).
  void attach(QAbstractItemView* view);

 signals:
  // The grid's current cell moved (invalid index: none, or the header row).
  void currentCellChanged(const QModelIndex& index);
  // A column's width hint or editability changed.
  void columnHintChanged(int column);

 private:
  // Hears the grid's changes (a member rather than a base class, so its
  // names do not hide the model's own rowsInserted/rowsRemoved signals).
  class Forwarder : public TextGrid::Listener {
   public:
    explicit Forwarder(TextGridModel* model) : m_(model) {}
    void gridAboutToReset() override;
    void gridReset() override;
    void rowsAboutToBeInserted(int first, int count) override;
    void rowsInserted(int first, int count) override;
    void rowsAboutToBeRemoved(int first, int count) override;
    void rowsRemoved(int first, int count) override;
    void cellChanged(int row, int column) override;
    void currentChanged(int row, int column) override;
    void columnChanged(int column) override;
    void gridDestroyed() override;

   private:
    TextGridModel* m_;
  };

  void applyColumnHints(QAbstractItemView* view, int column);
  // The width a column's hint becomes in the view (see the definition).
  int fittedWidth(const QHeaderView* header, int column, int width) const;
  // Cell texts longer than this show whole in their tool tip.
  static constexpr int kLongText = 16;

  TextGrid* grid_;
  Forwarder forwarder_{this};
  bool pendingRows_ = false;  // a begin...Rows call waits for its end
  QPointer<QAbstractItemView> view_;
  bool syncing_ = false;  // guards the current-cell loop between view and grid
};
