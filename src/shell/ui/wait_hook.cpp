#include "shell/ui/wait_hook.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "data/http_access.h"

void installWindowWaitHook(HttpAccess& http) {
  http.setWaitHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
}
