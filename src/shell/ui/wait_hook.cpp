/*
 * Installs a network wait hook that pumps the progress window when given, else runs pending
 * non-input events as an action.
 */
#include "shell/ui/wait_hook.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "data/http_access.h"
#include "shell/ui/progress_window.h"
#include "station/action_gate.h"

void installWindowWaitHook(HttpAccess& http, ProgressPresenter* progress) {
  http.setWaitHook([progress] {
    if (progress) {
      progress->pump();
      return;
    }
    ActionGate::Scope action;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}
