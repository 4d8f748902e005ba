// The program's QApplication: every user input event is delivered as an
// action of its own (ActionGate), so that work held by timers, pollers and
// notices runs only after the handler of a click or a key, and everything it
// waits for, has ended.
#pragma once

#include <QApplication>

class StationApplication : public QApplication {
 public:
  StationApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;

  // Whether an event of this type is the user acting (and so opens an action).
  static bool isUserAction(int eventType);
};
