#include "station/ui/station_application.h"

#include <QEvent>

#include "station/action_gate.h"

StationApplication::StationApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool StationApplication::isUserAction(int eventType) {
  switch (eventType) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::Drop:
    // A focus change runs the handlers of a box the user leaves (its
    // editing finished), a close those of a window that asks first.
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

bool StationApplication::notify(QObject* receiver, QEvent* event) {
  if (!isUserAction(event->type())) return QApplication::notify(receiver, event);
  ActionGate::Scope action;
  return QApplication::notify(receiver, event);
}
