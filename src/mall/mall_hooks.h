// What the mall logic asks of the windows, as callbacks, so the logic runs
// headless in tests and the windows stay thin.
#pragma once

#include <functional>
#include <string>

struct MallHooks {
  // Opens the mall sign-in window "B2B商城登录" modally over the main window
  // and returns when it has closed.
  std::function<void()> openSignInWindow;
  // Opens an address in the system's web browser.
  std::function<void(const std::string& url)> openWebPage;
  // Starts the watcher of new mall orders on its own thread.
  std::function<void()> startNewOrderPoller;
};

// A picture box: receives the bytes of an image (empty when none came).
using PictureTarget = std::function<void(const std::string& bytes)>;
