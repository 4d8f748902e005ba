// One action at a time on the window thread.
//
// The window thread runs one action of the user's at a time: a click, a key,
// a menu entry, a window closing, and everything its handler does until it
// returns, including the network waits (which keep the windows painted by
// running pending events) and the prompts (whose dialogs run an event loop
// of their own). Anything else that wants to change what an action reads (a
// timer, the new-order poller's news, a change notice, a widget's change
// signal that may also fire on a focus change) goes through whenIdle(): it
// runs at once when no action is in progress, and is held otherwise until
// the running action has ended. So an action sees to its end the grid, the
// rows and the dates it started with.
//
// What opens an action:
//   - every user input event (mouse button, key, wheel, context menu,
//     shortcut, focus change, close), by the application (StationApplication);
//   - every piece of held work when it runs;
//   - a Scope, where work starts outside both (start-up, a network wait or a
//     prompt that is not inside any of the above).
//
// Window thread only, except whenIdle(), which a worker thread may call: the
// work is carried over to the window thread first.
#pragma once

#include <QPointer>
#include <functional>

class QObject;

class ActionGate {
 public:
  // An action in progress for the lifetime of the object; scopes nest, and
  // held work runs after the outermost one has ended.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // Whether an action is in progress on the window thread.
  static bool busy();

  // Runs `work` now when no action is in progress (as an action of its own),
  // otherwise after the running action has ended, in the order asked.
  // `context`: the work is dropped when this object is gone by then (null:
  // never dropped). `key`: while work with the same context and key is still
  // held, asking again adds nothing (a timer that fires ten times during a
  // long save runs its work once afterwards); null: every request counts.
  static void whenIdle(QObject* context, std::function<void()> work, const void* key = nullptr);

  // A poster for a worker thread's news (such as the new-order poller's):
  // each piece of work is carried to the window thread and run through
  // whenIdle() with `context`.
  static std::function<void(std::function<void()>)> poster(QObject* context);

  // How many pieces of work are held now (for tests and diagnostics).
  static int held();
};
