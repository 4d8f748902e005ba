// While a network call waits on the window thread, the window keeps painting
// and its timers keep running, but no click or key reaches a handler: a
// handler that is already waiting for a reply can't be entered a second time.
#pragma once

class HttpAccess;

// Installs the hook on `http` for the calling (window) thread.
void installWindowWaitHook(HttpAccess& http);
