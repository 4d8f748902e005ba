// Input as a person gives it, for the window tests: a right click that opens
// a context menu, a value typed into a grid cell, and the event loop run
// after an input event (held work of ActionGate runs from there).
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace userinput {

// Runs what the event loop runs after an input event: queued calls and the
// work ActionGate held during it.
inline void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A right click at `pos`: the press, the context menu event the window
// system sends with it, and the release. (Qt Test's mouse clicks on a widget
// leave the context menu event out.)
inline void rightClick(QWidget* widget, QPoint pos = QPoint()) {
  if (pos.isNull()) pos = widget->rect().center();
  QTest::mousePress(widget, Qt::RightButton, {}, pos);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
  QApplication::sendEvent(widget, &menu);
  QTest::mouseRelease(widget, Qt::RightButton, {}, pos);
  settle();
}

// Picks the entry of an open menu with the keys: Down until it is the
// active one, then Enter. False (nothing chosen) when the menu has no such
// visible entry.
inline bool chooseFromMenu(QMenu* menu, const QString& text) {
  if (!menu->isVisible()) return false;
  const int entries = static_cast<int>(menu->actions().size());
  for (int i = 0; i <= entries; ++i) {
    QTest::keyClick(menu, Qt::Key_Down);
    if (menu->activeAction() && menu->activeAction()->text() == text) {
      QTest::keyClick(menu, Qt::Key_Return);
      settle();
      return true;
    }
  }
  QTest::keyClick(menu, Qt::Key_Escape);
  return false;
}

// A click on a tool button that pops its menu up at once, and an entry of
// that menu picked with the keys (the menu runs its own event loop, so the
// keys come from a timer). False when the entry was not there.
inline bool chooseFromButtonMenu(QAbstractButton* button, QMenu* menu, const QString& text) {
  bool chosen = false;
  QTimer::singleShot(0, menu, [&] { chosen = chooseFromMenu(menu, text); });
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
  return chosen;
}

// A right click on a view (on its first cell when it has one) and an entry of
// the menu it opens.
inline bool chooseFromViewMenu(QAbstractItemView* view, QMenu* menu, const QString& text) {
  const QModelIndex first = view->model()->index(0, 0);
  rightClick(view->viewport(), first.isValid() ? view->visualRect(first).center()
                                               : view->viewport()->rect().center());
  return chooseFromMenu(menu, text);
}

// The centre of a cell of a view, in its viewport.
inline QPoint cellCentre(QAbstractItemView* view, int row, int column) {
  return view->visualRect(view->model()->index(row, column)).center();
}

inline void clickCell(QAbstractItemView* view, int row, int column) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(view, row, column));
  settle();
}

// A value typed into a cell: a click on it, the keys, Enter.
inline void typeIntoCell(QAbstractItemView* view, int row, int column, const QString& text) {
  clickCell(view, row, column);
  QTest::keyClicks(view, text);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
}

}  // namespace userinput
