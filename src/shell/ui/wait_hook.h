// While a network call waits on the window thread, the window keeps painting
// and its timers keep running, but no click or key reaches a handler: a
// handler that is already waiting for a reply can't be entered a second
// time. The wait is part of the action that waits (ActionGate), so work held
// for after the action stays held. While the progress window of a long step
// is open, the wait lets input through to it (it is modal: nothing else
// takes input), so its "停止" can be pressed.
#pragma once

class HttpAccess;
class ProgressPresenter;

// Installs the hook on `http` for the calling (window) thread.
void installWindowWaitHook(HttpAccess& http, ProgressPresenter* progress = nullptr);
