// Prompts for benchmarks: nothing is shown, questions answer yes/OK, input
// boxes are cancelled.
#pragma once

#include "data/prompts.h"

// Each override answers at once without showing anything, so a benchmark never waits on a person.
class BenchPrompts : public Prompts {
 protected:
  void doMessage(const std::string&, const std::string&, Icon) override {}
  // OK is chosen, so code that asks before acting goes on to act.
  bool doOkCancel(const std::string&, const std::string&, Icon) override { return true; }
  bool doYesNo(const std::string&, const std::string&, Icon) override { return true; }
  // Yes rather than Cancel, so the three-way question goes on like the two-way ones.
  Answer doYesNoCancel(const std::string&, const std::string&, Icon) override {
    return Answer::Yes;
  }
  // No text comes back, as when an input box is cancelled, so callers take their cancel path.
  std::optional<std::string> doInput(const std::string&, const std::string&,
                                     const std::string&) override {
    return std::nullopt;
  }
  void doBalloon(const std::string&) override {}
  // No file is chosen: file dialogs end as if cancelled.
  std::optional<std::string> doChooseOpenFile(const std::string&, const std::string&,
                                              const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> doChooseSaveFile(const std::string&, const std::string&,
                                              const std::string&) override {
    return std::nullopt;
  }
};
