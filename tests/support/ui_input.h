// A person's input for the window tests: clicks on tool bar buttons, choices
// on the pop-up menus a right click opens, and letting held work run. Only
// window tests include this (it needs Qt Widgets and Qt Test).
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

namespace uiinput {

// Work held for after an action (ActionGate) runs from the event loop:
// after a key or click, let it run before looking.
inline void settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// Types `text` into the widget with the focus's key events: one key per
// character. Characters beyond ASCII (Chinese) arrive as a keyboard layout
// sends them, a key with its text (QTest's own typing takes ASCII only).
inline void type(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Press, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// A right click as the window system delivers it, which is what opens a
// context menu (QTest's clicks on a widget skip that step). `at` is in the
// widget's coordinates (default: its centre); the widget must be shown.
inline void rightClick(QWidget* widget, QPoint at = QPoint(-1, -1)) {
  if (at == QPoint(-1, -1)) at = widget->rect().center();
  QWidget* top = widget->window();
  QWindow* window = top->windowHandle();
  if (!window) {
    ADD_FAILURE() << "right click on a window that is not shown";
    return;
  }
  const QPoint p = widget->mapTo(top, at);
  // The pointer gets there first, as a hand on the mouse would move it.
  QTest::mouseMove(window, p);
  QTest::mouseClick(window, Qt::RightButton, {}, p);
}

// A click with the mouse on the tool bar button of `action`.
inline void clickTool(QAction* action) {
  for (QObject* o : action->associatedObjects()) {
    if (auto* bar = qobject_cast<QToolBar*>(o)) {
      if (QWidget* button = bar->widgetForAction(action)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
  }
  ADD_FAILURE() << "no tool button for " << action->objectName().toStdString();
}

// Answers the next pop-up menu that opens while it lives: clicks the entry
// named `name` (object name or text) with the mouse as soon as the menu is
// shown, or closes the menu when it has no such entry. A menu run with
// exec() blocks the code that opened it; this answers it from inside.
class MenuChoice {
 public:
  explicit MenuChoice(const QString& name) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this, name] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      timer_.stop();
      for (QAction* a : menu->actions()) {
        if (a->objectName() == name || a->text() == name) {
          chosen_ = a->isEnabled();
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
          return;
        }
      }
      menu->close();
    });
    timer_.start();
  }
  bool chosen() const { return chosen_; }

 private:
  QTimer timer_;
  bool chosen_ = false;
};

}  // namespace uiinput
