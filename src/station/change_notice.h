// A change other parts of the program follow: whoever makes the change calls
// notify(), the parts that follow it listen. Used on the window thread only
// (listeners run on the thread that notifies, in the order they listened).
//
// AppContext::workhoursChanged() is told after the company settings in
// Session.workhours were saved and split again: the order time window and
// everything else that reads those pieces read them anew.
#pragma once

#include <functional>
#include <map>

class ChangeNotice {
 public:
  using Listener = std::function<void()>;

  // Adds a listener; the number forgets it again.
  int listen(Listener listener) {
    listeners_.emplace(++last_, std::move(listener));
    return last_;
  }
  void forget(int id) { listeners_.erase(id); }
  // Calls every listener. One that listens or forgets while it runs changes
  // only later notices.
  void notify() const {
    const auto copy = listeners_;
    for (const auto& [id, listener] : copy) listener();
  }
  std::size_t size() const { return listeners_.size(); }

 private:
  std::map<int, Listener> listeners_;
  int last_ = 0;
};
