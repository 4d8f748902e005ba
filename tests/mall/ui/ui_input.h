// Input as a person gives it, for the mall window tests: the right mouse
// button on a grid cell, an entry picked with keys on the menu it opens, an
// entry of a combo box chosen with keys, and the event loop run until held
// work has had its turn.
#pragma once

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

namespace mallui {

// Held work (ActionGate) runs from the event loop after the action that
// held it has ended.
inline void settle(int rounds = 5) {
  for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// The right mouse button on a point of a view's viewport as the window
// system delivers it: the press (the view makes the cell under it current),
// the context-menu event, the release.
inline void rightClickAt(QAbstractItemView* view, QPoint at) {
  QWidget* viewport = view->viewport();
  QTest::mousePress(viewport, Qt::RightButton, {}, at);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
  QApplication::sendEvent(viewport, &menu);
  QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
}

inline void rightClickCell(QAbstractItemView* view, const QModelIndex& index) {
  rightClickAt(view, view->visualRect(index).center());
}

// Picks `entry` in the next menu that opens (a menu opened by a right click
// may run its own event loop, so the keys are typed from inside it): Down
// until the entry is the active one, then Enter. A menu without the entry
// is closed with Escape; `whileOpen` runs once the menu is open, before the
// keys. Armed from construction to destruction.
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

 private:
  void tryPick() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    timer_.stop();
    if (whileOpen_) whileOpen_();
    for (qsizetype i = 0; i <= menu->actions().size(); ++i) {
      QTest::keyClick(menu, Qt::Key_Down);
      if (menu->activeAction() && menu->activeAction()->text() == entry_) {
        picked_ = true;
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    }
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  QString entry_;
  std::function<void()> whileOpen_;
  QTimer timer_;
  bool picked_ = false;
};

// Chooses entry `index` of a combo box with the keys Home and Down.
inline void chooseWithKeys(QComboBox* box, int index) {
  QTest::keyClick(box, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(box, Qt::Key_Down);
}

}  // namespace mallui
