#include "shell/ui/wait_hook.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QTimer>
#include <chrono>
#include <thread>

#include "data/http_access.h"
#include "support/local_http_server.h"

// A window thread waiting for a slow reply still runs its timers (painting,
// animations, the clock), so the window doesn't freeze during a call.
TEST(WindowWaitHook, TimersKeepRunningWhileACallWaits) {
  LocalHttpServer server;
  server.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    res.set_content("done", "text/plain");
  });
  ASSERT_TRUE(server.start());

  HttpAccess http;
  installWindowWaitHook(http);
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(20);

  HttpRequest req;
  req.url = server.url("/slow");
  EXPECT_EQ(http.request(req), "done");
  EXPECT_GT(ticks, 3);

  // Without the hook the same call blocks the thread's events.
  HttpAccess plain;
  ticks = 0;
  EXPECT_EQ(plain.request(req), "done");
  EXPECT_EQ(ticks, 0);
}
