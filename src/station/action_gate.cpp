#include "station/action_gate.h"

#include <QCoreApplication>
#include <QThread>
#include <deque>

namespace {

struct Held {
  QPointer<QObject> context;
  bool hasContext = false;
  const void* key = nullptr;
  std::function<void()> work;
};

// The window thread's state. Only the window thread touches it: whenIdle()
// from elsewhere hands over first.
struct Gate {
  int depth = 0;
  bool flushPosted = false;
  bool flushing = false;
  std::deque<Held> held;
};

Gate& gate() {
  static Gate g;
  return g;
}

bool onWindowThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void runHeld();

// Held work runs from the event loop, never from inside the code that ended
// the last action; without an application (logic tests) it runs at once.
void scheduleFlush() {
  Gate& g = gate();
  if (g.held.empty() || g.flushPosted || g.flushing) return;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    runHeld();
    return;
  }
  g.flushPosted = true;
  QMetaObject::invokeMethod(
      app, [] { runHeld(); }, Qt::QueuedConnection);
}

void runHeld() {
  Gate& g = gate();
  g.flushPosted = false;
  // An action began after the flush was asked for: its end asks again.
  if (g.depth > 0 || g.flushing) return;
  g.flushing = true;
  while (g.depth == 0 && !g.held.empty()) {
    Held item = std::move(g.held.front());
    g.held.pop_front();
    if (item.hasContext && !item.context) continue;
    ActionGate::Scope action;
    item.work();
  }
  g.flushing = false;
}

}  // namespace

ActionGate::Scope::Scope() { ++gate().depth; }

ActionGate::Scope::~Scope() {
  Gate& g = gate();
  if (--g.depth == 0) scheduleFlush();
}

bool ActionGate::busy() { return gate().depth > 0; }

int ActionGate::held() { return static_cast<int>(gate().held.size()); }

void ActionGate::whenIdle(QObject* context, std::function<void()> work, const void* key) {
  if (!work) return;
  if (!onWindowThread()) {
    QPointer<QObject> target(context);
    const bool hasContext = context != nullptr;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, hasContext, work = std::move(work), key]() mutable {
          if (hasContext && !target) return;
          whenIdle(target.data(), std::move(work), key);
        },
        Qt::QueuedConnection);
    return;
  }
  Gate& g = gate();
  // Nothing runs ahead of work that is already waiting.
  if (g.depth == 0 && g.held.empty() && !g.flushing) {
    Scope action;
    work();
    return;
  }
  if (key) {
    for (const Held& h : g.held) {
      if (h.key == key && h.hasContext == (context != nullptr) && h.context == context) return;
    }
  }
  g.held.push_back(Held{QPointer<QObject>(context), context != nullptr, key, std::move(work)});
  if (g.depth == 0) scheduleFlush();
}

std::function<void(std::function<void()>)> ActionGate::poster(QObject* context) {
  QPointer<QObject> target(context);
  return [target](std::function<void()> work) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, work = std::move(work)]() mutable {
          if (target) whenIdle(target.data(), std::move(work));
        },
        Qt::QueuedConnection);
  };
}
