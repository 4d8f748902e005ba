// A scripted Prompts for tests: records every prompt shown (kind, text,
// caption, icon, initial text) and answers from a queue.
//
// Queue entries are consumed in order by the prompts that ask something
// (okCancel, yesNo, yesNoCancel, input, choose*File); messages and balloons
// take nothing from it.
// - A button answers a question: OK and Yes both count as the positive
//   answer, Cancel and No as the negative one.
// - A text answers an input box (the typed text) or a file chooser (the
//   chosen path). Cancel closes either without a value; OK on an input box
//   keeps its initial text.
// - With an empty queue: okCancel answers OK, yesNo and yesNoCancel answer
//   Yes, input boxes and file choosers are cancelled (no value), so a test
//   that forgets an answer sees the safe "nothing typed" path.
// - Answering a question with a text, or an input box with Yes/No, fails the
//   running test: the script and the code disagree.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "data/prompts.h"

class FakePrompts : public Prompts {
 public:
  enum class Kind { Message, OkCancel, YesNo, YesNoCancel, Input, Balloon, OpenFile, SaveFile };
  enum class Button { Ok, Cancel, Yes, No };

  struct Shown {
    Kind kind;
    std::string text;     // message, question, prompt, balloon text; a chooser's caption
    std::string caption;  // the box's caption
    Icon icon = Icon::None;
    std::string initial;  // input: initial text; file choosers: start folder
    std::string filter;   // file choosers
  };

  // Queue answers.
  void answer(Button button);
  // An input box's typed text or a file chooser's chosen path.
  void answerText(std::string text);
  // An input box or file chooser closed without a value.
  void answerCancel() { answer(Button::Cancel); }

  std::vector<Shown> shown() const;
  // Texts of the shown prompts of one kind, in order.
  std::vector<std::string> texts(Kind kind) const;
  std::vector<std::string> messages() const { return texts(Kind::Message); }
  std::vector<std::string> balloons() const { return texts(Kind::Balloon); }
  // The last prompt shown; fails the running test when none was.
  Shown last() const;
  std::size_t pendingAnswers() const;
  void clear();  // forget what was shown and the queued answers

 protected:
  void doMessage(const std::string& text, const std::string& caption, Icon icon) override;
  bool doOkCancel(const std::string& text, const std::string& caption, Icon icon) override;
  bool doYesNo(const std::string& text, const std::string& caption, Icon icon) override;
  Answer doYesNoCancel(const std::string& text, const std::string& caption, Icon icon) override;
  std::optional<std::string> doInput(const std::string& prompt, const std::string& caption,
                                     const std::string& initial) override;
  void doBalloon(const std::string& text) override;
  std::optional<std::string> doChooseOpenFile(const std::string& caption, const std::string& filter,
                                              const std::string& startDir) override;
  std::optional<std::string> doChooseSaveFile(const std::string& caption, const std::string& filter,
                                              const std::string& startDir) override;

 private:
  using Reply = std::variant<Button, std::string>;

  std::optional<Reply> record(Shown shown);
  std::optional<std::string> textReply(Shown shown);
  std::optional<Button> buttonReply(Shown shown);

  mutable std::mutex mutex_;
  std::vector<Shown> shown_;
  std::deque<Reply> replies_;
};
