// A change other parts of the program follow: whoever makes the change calls
// notify(), the parts that follow it listen. Used on the window thread only.
// Listeners run in the order they listened, after the action that made the
// change has ended (ActionGate), so a page that reloads on the notice never
// does so under the handler that is still saving; one that has forgotten its
// listener by then is not called.
//
// AppContext::workhoursChanged() is told after the company settings in
// Session.workhours were saved and split again: the order time window and
// everything else that reads those pieces read them anew.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "station/action_gate.h"

class ChangeNotice {
 public:
  using Listener = std::function<void()>;

  // Adds a listener; the number forgets it again.
  int listen(Listener listener) {
    state_->listeners.emplace(++state_->last, std::move(listener));
    return state_->last;
  }
  void forget(int id) { state_->listeners.erase(id); }
  // Calls every listener once no action is in progress. One that listens
  // while they run hears only later notices; nothing runs once the notice
  // itself is gone.
  void notify() const {
    std::vector<int> ids;
    for (const auto& entry : state_->listeners) ids.push_back(entry.first);
    ActionGate::whenIdle(nullptr, [weak = std::weak_ptr<State>(state_), ids = std::move(ids)] {
      for (int id : ids) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state) return;
        const auto it = state->listeners.find(id);
        if (it == state->listeners.end()) continue;
        const Listener listener = it->second;
        listener();
      }
    });
  }
  std::size_t size() const { return state_->listeners.size(); }

 private:
  struct State {
    std::map<int, Listener> listeners;
    int last = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};
