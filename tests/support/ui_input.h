// What a person does to the windows, as real input events, for the window
// tests: clicks and right clicks (a right click as the window system
// delivers it, so it opens the context menu: Qt Test's clicks on a widget
// leave that out), typing (Chinese too), entries picked with the keys on an
// open menu or combo box, tool bar buttons, cells of a grid, acting on a
// window once it is shown modally, and letting the work that ActionGate held
// during an input event run afterwards. Only window tests include this (it
// needs Qt Widgets and Qt Test).
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <type_traits>

namespace uiinput {

// Work held for after an action (ActionGate) runs from the event loop:
// after a key or click, let it run before looking.
inline void settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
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

// Shows a window and waits until it takes the keys, as a window the user
// brought up does.
inline void showActive(QWidget* w) {
  w->show();
  w->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(w));
}

// ---- the mouse ---------------------------------------------------------------

// A left click in the middle of a widget.
inline void click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A right click at `at` of a widget (default: its centre) as the window
// system delivers it: the pointer moves there, the button is pressed, which
// sends the context menu event, and released. The widget must be shown. A
// menu opened with exec() runs inside the click; answer it with a MenuPick.
inline void rightClick(QWidget* widget, QPoint at = QPoint()) {
  if (at.isNull()) at = widget->rect().center();
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  if (!window) {
    ADD_FAILURE() << "a right click on a window that is not shown";
    return;
  }
  const QPoint p = widget->mapTo(top, at);
  QWidget* hit = top->childAt(p);
  if (hit != widget && !widget->isAncestorOf(hit)) {
    ADD_FAILURE() << "the right click lands on "
                  << (hit ? hit->metaObject()->className() : "nothing") << " "
                  << (hit ? hit->objectName().toStdString() : "");
  }
  QTest::mouseMove(window, p);
  QTest::mouseClick(window, Qt::RightButton, {}, p);
  settle();
}

// The tool bar button of `action`, clicked.
inline void clickTool(QAction* action) {
  ASSERT_NE(action, nullptr);
  for (QObject* o : action->associatedObjects()) {
    if (auto* bar = qobject_cast<QToolBar*>(o)) {
      if (QWidget* button = bar->widgetForAction(action)) {
        click(button);
        return;
      }
    }
  }
  ADD_FAILURE() << "no tool button for " << action->objectName().toStdString();
}

// The button of a tool bar's action named `name`, clicked.
inline void clickTool(QToolBar* bar, const QString& name) {
  ASSERT_NE(bar, nullptr);
  QAction* action = bar->findChild<QAction*>(name);
  ASSERT_NE(action, nullptr) << name.toStdString();
  click(bar->widgetForAction(action));
}

// ---- grids and lists (rows and columns from 0, as the view's model counts) ----

inline QPoint cellCentre(QAbstractItemView* view, int row, int column) {
  return view->visualRect(view->model()->index(row, column)).center();
}

inline void clickCell(QAbstractItemView* view, int row, int column) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(view, row, column));
  settle();
}

inline void clickRow(QAbstractItemView* view, int row, int column = 0) {
  clickCell(view, row, column);
}

inline void rightClickCell(QAbstractItemView* view, const QModelIndex& index) {
  rightClick(view->viewport(), view->visualRect(index).center());
}

inline void rightClickRow(QAbstractItemView* view, int row, int column = 0) {
  rightClickCell(view, view->model()->index(row, column));
}

// A click just inside the first place where `part` stands in the line edit's
// text (a date box's day, say). False when the text has no such part.
inline bool clickOnText(QLineEdit* edit, const QString& part) {
  const QString text = edit->text();
  const int at = static_cast<int>(text.indexOf(part));
  if (at < 0) return false;
  const int x = edit->fontMetrics().horizontalAdvance(text.left(at)) + 3 +
                edit->textMargins().left() + edit->contentsMargins().left();
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
  return true;
}

// ---- the keyboard ------------------------------------------------------------

// Types `text` into the widget: one key per character. Characters beyond
// ASCII (Chinese) arrive as a key with its text, as an input method sends
// them (QTest's own typing takes ASCII only).
inline void type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Replaces a box's text as a person does: select all, then type (or
// Backspace for an empty text).
inline void retype(QWidget* box, const QString& text) {
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty()) {
    QTest::keyClick(box, Qt::Key_Backspace);
    return;
  }
  type(box, text);
}

// A value typed into a cell: a click on it, the keys, Enter.
inline void typeIntoCell(QAbstractItemView* view, int row, int column, const QString& text) {
  clickCell(view, row, column);
  type(view, text);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  settle();
}

// ---- menus and choices ---------------------------------------------------------

// Picks the entry of an open menu (by its text or object name) with the
// keys: Down until it is the active one, then Enter. False (nothing chosen, the menu closed with
// Escape) when the menu has no such visible entry.
inline bool chooseFromMenu(QMenu* menu, const QString& text) {
  if (!menu || !menu->isVisible()) return false;
  const int entries = static_cast<int>(menu->actions().size());
  for (int i = 0; i <= entries; ++i) {
    const QAction* active = menu->activeAction();
    if (active && (active->text() == text || active->objectName() == text)) {
      QTest::keyClick(menu, Qt::Key_Return);
      settle();
      return true;
    }
    QTest::keyClick(menu, Qt::Key_Down);
  }
  QTest::keyClick(menu, Qt::Key_Escape);
  return false;
}

// The same, failing the test when the entry is not there.
inline void chooseInMenu(QMenu* menu, const QString& text) {
  EXPECT_TRUE(chooseFromMenu(menu, text)) << text.toStdString();
}

// Picks `entry` in the next menu that opens while it lives (a menu opened
// by a right click may run its own event loop, so the keys come from a
// timer inside it); a menu without the entry is closed with Escape.
// `whileOpen` runs once the menu is open, before the keys.
class MenuPick {
 public:
  explicit MenuPick(const QString& entry, std::function<void()> whileOpen = {})
      : entry_(entry), whileOpen_(std::move(whileOpen)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tryPick(); });
    timer_.start();
  }

  // Whether the entry was picked, after running the event loop until it
  // was or a few seconds have passed.
  bool wait() {
    QElapsedTimer waited;
    waited.start();
    while (!picked_ && timer_.isActive() && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return picked_;
  }
  bool picked() const { return picked_; }

 private:
  void tryPick() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    timer_.stop();
    if (whileOpen_) whileOpen_();
    picked_ = chooseFromMenu(menu, entry_);
  }

  QString entry_;
  std::function<void()> whileOpen_;
  QTimer timer_;
  bool picked_ = false;
};

// A click on a tool button that pops its menu up at once, and an entry of
// that menu picked with the keys. False when the entry was not there.
inline bool chooseFromButtonMenu(QAbstractButton* button, QMenu* menu, const QString& text) {
  bool chosen = false;
  QTimer::singleShot(0, menu, [&] { chosen = chooseFromMenu(menu, text); });
  QTest::mouseClick(button, Qt::LeftButton);
  settle();
  return chosen;
}

// A right click on a view (on its first cell when it has one) and an entry
// of the menu it opens.
inline bool chooseFromViewMenu(QAbstractItemView* view, QMenu* menu, const QString& text) {
  const QModelIndex first = view->model()->index(0, 0);
  MenuPick pick(text);
  rightClick(view->viewport(), first.isValid() ? view->visualRect(first).center()
                                               : view->viewport()->rect().center());
  if (pick.picked()) return true;
  return chooseFromMenu(menu, text);
}

// Chooses entry `index` of a combo box with the keys Home and Down.
inline void chooseWithKeys(QComboBox* box, int index) {
  QTest::keyClick(box, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
}

// Chooses entry `index` of a combo box from its list: F4 opens it, Up and
// Down move in it, Enter picks.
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

// ---- windows that run their own event loop ------------------------------------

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

}  // namespace uiinput
