// One action at a time: work from timers, pollers and notices waits for the
// user's action (a click, a key, and everything its handler waits for) to end.
#include "station/action_gate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <thread>

#include "station/change_notice.h"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(ActionGate, WorkRunsAtOnceWhenIdleAndAfterTheActionOtherwiseInOrder) {
  std::string log;
  ActionGate::whenIdle(nullptr, [&] { log += "a"; });
  EXPECT_EQ(log, "a");
  {
    ActionGate::Scope action;
    ActionGate::whenIdle(nullptr, [&] { log += "b"; });
    {
      ActionGate::Scope inner;
      ActionGate::whenIdle(nullptr, [&] { log += "c"; });
    }
    QCoreApplication::processEvents();  // a wait inside the action
    EXPECT_EQ(log, "a");
    EXPECT_EQ(ActionGate::held(), 2);
  }
  // Asked while b and c wait: runs after them.
  ActionGate::whenIdle(nullptr, [&] { log += "d"; });
  EXPECT_EQ(log, "a");
  settle();
  EXPECT_EQ(log, "abcd");
  EXPECT_FALSE(ActionGate::busy());
}

TEST(ActionGate, AKeyCoalescesAndAGoneContextDropsItsWork) {
  int ticks = 0, orphan = 0;
  const int key = 0;
  auto context = std::make_unique<QObject>();
  {
    ActionGate::Scope action;
    for (int i = 0; i < 10; ++i)
      ActionGate::whenIdle(
          context.get(), [&] { ++ticks; }, &key);
    ActionGate::whenIdle(context.get(), [&] { ++orphan; });
    // Another context with the same key is other work.
    QObject other;
    ActionGate::whenIdle(
        &other, [&] { ++ticks; }, &key);
    EXPECT_EQ(ActionGate::held(), 3);
    context.reset();
  }
  settle();
  EXPECT_EQ(ticks, 0);  // one context gone, the other too (end of its block)
  EXPECT_EQ(orphan, 0);

  QObject alive;
  {
    ActionGate::Scope action;
    for (int i = 0; i < 10; ++i)
      ActionGate::whenIdle(
          &alive, [&] { ++ticks; }, &key);
  }
  settle();
  EXPECT_EQ(ticks, 1);
}

// A timer that fires while a click's handler waits in a nested event loop
// (as the network wait and every dialog do) runs its work after the handler.
TEST(ActionGate, ATimerInsideAClickHandlersWaitRunsAfterIt) {
  QPushButton button(QStringLiteral("保存"));
  button.show();
  std::string log;
  QTimer timer;
  timer.setInterval(5);
  QObject::connect(&timer, &QTimer::timeout, &button, [&] {
    ActionGate::whenIdle(
        &button, [&] { log += "t"; }, &timer);
  });
  QObject::connect(&button, &QPushButton::clicked, [&] {
    log += "[";
    timer.start();
    QEventLoop wait;
    QTimer::singleShot(60, &wait, &QEventLoop::quit);
    wait.exec();
    log += "]";
  });
  QTest::mouseClick(&button, Qt::LeftButton);
  timer.stop();
  EXPECT_EQ(log, "[]");
  settle();
  EXPECT_EQ(log, "[]t");
}

// A change signal that the handler's own prompt sets off again (a box loses
// its focus to the dialog) is asked once the first run has ended, not
// inside it.
TEST(ActionGate, AChangeSignalRoutedThroughTheGateNeverReentersItsHandler) {
  QWidget window;
  auto* box = new QLineEdit(&window);
  auto* other = new QLineEdit(&window);
  window.show();
  QApplication::setActiveWindow(&window);
  box->setFocus();
  int depth = 0, deepest = 0, runs = 0;
  QObject::connect(box, &QLineEdit::editingFinished, box, [&] {
    ActionGate::whenIdle(
        box,
        [&] {
          ++runs;
          deepest = std::max(deepest, ++depth);
          // The handler's "prompt" takes the focus, which finishes the
          // editing once more.
          other->setFocus();
          QCoreApplication::processEvents();
          --depth;
        },
        box);
  });
  QTest::keyClicks(box, QStringLiteral("12"));
  QTest::keyClick(box, Qt::Key_Return);
  settle();
  EXPECT_EQ(deepest, 1);
  EXPECT_GE(runs, 1);
}

TEST(ActionGate, ChangeNoticesReachListenersAfterTheAction) {
  auto notice = std::make_unique<ChangeNotice>();
  int heard = 0;
  notice->listen([&] { ++heard; });
  {
    ActionGate::Scope action;
    notice->notify();
    EXPECT_EQ(heard, 0);
  }
  settle();
  EXPECT_EQ(heard, 1);
  // A notice that is gone by then calls nobody.
  {
    ActionGate::Scope action;
    notice->notify();
    notice.reset();
  }
  settle();
  EXPECT_EQ(heard, 1);
}

TEST(ActionGate, AWorkerThreadsNewsArriveOnTheWindowThreadThroughTheGate) {
  QObject page;
  const auto post = ActionGate::poster(&page);
  std::thread::id ranOn;
  bool ran = false;
  {
    ActionGate::Scope action;
    std::thread worker([&] {
      post([&] {
        ran = true;
        ranOn = std::this_thread::get_id();
      });
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);  // held: the action is still in progress
  }
  settle();
  EXPECT_TRUE(ran);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
