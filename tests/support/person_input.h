// What a person does to the windows, as real input events: clicks on
// buttons and tool buttons, a right click that opens a context menu, keys
// on an open menu, a choice from a combo box's list, and acting on a window
// once it is shown modally (its own event loop runs by then).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <type_traits>

namespace personinput {

// Shows a window and waits until it takes the keys, as a window the user
// brought up does.
inline void showActive(QWidget* w) {
  w->show();
  w->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// A left click in the middle of a widget.
inline void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A click on a tool bar's button for the action named `name`.
inline void clickTool(QToolBar* bar, const QString& name) {
  ASSERT_NE(bar, nullptr);
  QAction* action = bar->findChild<QAction*>(name);
  ASSERT_NE(action, nullptr) << name.toStdString();
  click(bar->widgetForAction(action));
}

// A right click at `at` of a widget: the button's press and release, then
// the context menu event the window system sends for it.
inline void rightClick(QWidget* w, QPoint at) {
  QTest::mousePress(w, Qt::RightButton, {}, at);
  QTest::mouseRelease(w, Qt::RightButton, {}, at);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &menu);
}

// A click on a row of a list or table (the row's cell in `column`).
inline void clickRow(QAbstractItemView* v, int row, int column = 0) {
  const QRect cell = v->visualRect(v->model()->index(row, column));
  QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
}

// A right click on a row of a list or table.
inline void rightClickRow(QAbstractItemView* v, int row, int column = 0) {
  rightClick(v->viewport(), v->visualRect(v->model()->index(row, column)).center());
}

// Down on an open menu until the entry `text` is active, then Enter.
inline void chooseInMenu(QMenu* menu, const QString& text) {
  ASSERT_NE(menu, nullptr);
  for (int i = 0; i <= menu->actions().size(); ++i) {
    if (menu->activeAction() && menu->activeAction()->text() == text) break;
    QTest::keyClick(menu, Qt::Key_Down);
  }
  ASSERT_TRUE(menu->activeAction() && menu->activeAction()->text() == text) << text.toStdString();
  QTest::keyClick(menu, Qt::Key_Return);
}

// Runs `act` from the event loop once a widget of type W is the active
// modal window (or, for QMenu, the open pop-up menu); a window that never
// comes fails the test after a few seconds.
template <class W>
void whenShown(std::function<void(W*)> act, int triesLeft = 400) {
  QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
    QWidget* top = std::is_same_v<W, QMenu> ? QApplication::activePopupWidget()
                                            : QApplication::activeModalWidget();
    if (W* w = qobject_cast<W*>(top); w && w->isVisible()) {
      act(w);
      return;
    }
    if (triesLeft <= 0) {
      ADD_FAILURE() << "the window never showed";
      return;
    }
    whenShown<W>(std::move(act), triesLeft - 1);
  });
}

// Waits (running events) until `done` holds; false after `ms`.
template <class F>
bool waitUntil(F done, int ms = 3000) {
  for (int waited = 0; !done(); waited += 5) {
    if (waited >= ms) return false;
    QTest::qWait(5);
  }
  return true;
}

// Chooses the entry `index` of a combo box from the keyboard: F4 opens its
// list, Up and Down move in it, Enter picks.
inline void chooseInCombo(QComboBox* box, int index) {
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(index >= 0 && index < box->count());
  QTest::keyClick(box, Qt::Key_F4);
  QAbstractItemView* list = box->view();
  ASSERT_TRUE(waitUntil([list] { return list->isVisible(); }));
  for (int i = 0; i <= box->count() + 1 && list->currentIndex().row() != index; ++i) {
    const int row = list->currentIndex().row();
    QTest::keyClick(list, row < 0 || row < index ? Qt::Key_Down : Qt::Key_Up);
  }
  ASSERT_EQ(list->currentIndex().row(), index);
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([list] { return !list->isVisible(); }));
}

inline void chooseInCombo(QComboBox* box, const QString& text) {
  ASSERT_NE(box, nullptr);
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  chooseInCombo(box, index);
}

// Replaces a line edit's text as a person does: select all, type.
inline void retype(QWidget* box, const QString& text) {
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(box, Qt::Key_Backspace);
    return;
  }
  for (QChar c : text) {
    // Texts beyond Latin-1 (Chinese) go as a key with its text, as an input
    // method sends them.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

}  // namespace personinput
