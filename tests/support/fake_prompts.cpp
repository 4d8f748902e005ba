/*
 * Implements the scripted Prompts: each do* override builds a Shown and hands it to record, which
 * stores it and, for prompts that ask something, pops the oldest queued Reply. buttonReply and
 * textReply then turn that reply into the override's return type and report a test failure when
 * the reply's kind does not fit the prompt. One mutex guards both the shown list and the reply
 * queue, so prompts raised on another thread and the test's queries see the same state.
 */
#include "support/fake_prompts.h"

#include <gtest/gtest.h>

void FakePrompts::answer(Button button) {
  std::lock_guard lock(mutex_);
  replies_.emplace_back(button);
}

void FakePrompts::answerText(std::string text) {
  std::lock_guard lock(mutex_);
  replies_.emplace_back(std::move(text));
}

std::vector<FakePrompts::Shown> FakePrompts::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::string> FakePrompts::texts(Kind kind) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const Shown& s : shown_)
    if (s.kind == kind) out.push_back(s.text);
  return out;
}

FakePrompts::Shown FakePrompts::last() const {
  std::lock_guard lock(mutex_);
  if (shown_.empty()) {
    ADD_FAILURE() << "no prompt was shown";
    // Returning an empty Message after reporting the failure lets the caller keep running instead
    // of crashing on a missing element.
    return Shown{Kind::Message, "", "", Icon::None, "", ""};
  }
  return shown_.back();
}

std::size_t FakePrompts::pendingAnswers() const {
  std::lock_guard lock(mutex_);
  return replies_.size();
}

void FakePrompts::clear() {
  std::lock_guard lock(mutex_);
  shown_.clear();
  replies_.clear();
}

std::optional<FakePrompts::Reply> FakePrompts::record(Shown shown) {
  std::lock_guard lock(mutex_);
  // Only Message and Balloon count as not asking; they are still recorded but never consume an
  // answer, so a queued answer waits for the next real question.
  const bool asks = shown.kind != Kind::Message && shown.kind != Kind::Balloon;
  shown_.push_back(std::move(shown));
  if (!asks || replies_.empty()) return std::nullopt;
  Reply r = std::move(replies_.front());
  replies_.pop_front();
  return r;
}

std::optional<FakePrompts::Button> FakePrompts::buttonReply(Shown shown) {
  // The text is copied first because shown is moved into record and the failure message needs it
  // afterwards.
  const std::string text = shown.text;
  std::optional<Reply> r = record(std::move(shown));
  if (!r) return std::nullopt;
  if (auto* b = std::get_if<Button>(&*r)) return *b;
  ADD_FAILURE() << "a text was queued to answer the question \"" << text << "\"";
  return std::nullopt;
}

std::optional<std::string> FakePrompts::textReply(Shown shown) {
  const std::string text = shown.text;
  const std::string initial = shown.initial;
  const bool isInput = shown.kind == Kind::Input;
  std::optional<Reply> r = record(std::move(shown));
  if (!r) return std::nullopt;  // an empty queue cancels
  if (auto* t = std::get_if<std::string>(&*r)) return *t;
  // The string case has already returned, so std::get cannot throw here; only Cancel, Ok, Yes or
  // No remain.
  switch (std::get<Button>(*r)) {
    case Button::Cancel:
      return std::nullopt;
    case Button::Ok:
      // OK on an input box keeps its initial text; a file chooser has no
      // file to give.
      if (isInput) return initial;
      return std::nullopt;
    default:
      ADD_FAILURE() << "Yes/No was queued to answer \"" << text << "\"";
      return std::nullopt;
  }
}

void FakePrompts::doMessage(const std::string& text, const std::string& caption, Icon icon) {
  record({Kind::Message, text, caption, icon, "", ""});
}

bool FakePrompts::doOkCancel(const std::string& text, const std::string& caption, Icon icon) {
  const auto b = buttonReply({Kind::OkCancel, text, caption, icon, "", ""});
  // An empty queue, Ok and Yes all give true, so only a queued Cancel or No gives false.
  return !b || *b == Button::Ok || *b == Button::Yes;
}

bool FakePrompts::doYesNo(const std::string& text, const std::string& caption, Icon icon) {
  const auto b = buttonReply({Kind::YesNo, text, caption, icon, "", ""});
  return !b || *b == Button::Yes || *b == Button::Ok;
}

Prompts::Answer FakePrompts::doYesNoCancel(const std::string& text, const std::string& caption,
                                           Icon icon) {
  const auto b = buttonReply({Kind::YesNoCancel, text, caption, icon, "", ""});
  // Example: a queued No gives Answer::No, a queued Cancel gives Answer::Cancel, and an empty
  // queue gives Answer::Yes.
  if (!b || *b == Button::Yes || *b == Button::Ok) return Answer::Yes;
  return *b == Button::No ? Answer::No : Answer::Cancel;
}

std::optional<std::string> FakePrompts::doInput(const std::string& prompt,
                                                const std::string& caption,
                                                const std::string& initial) {
  return textReply({Kind::Input, prompt, caption, Icon::None, initial, ""});
}

void FakePrompts::doBalloon(const std::string& text) {
  record({Kind::Balloon, text, "", Icon::None, "", ""});
}

std::optional<std::string> FakePrompts::doChooseOpenFile(const std::string& caption,
                                                         const std::string& filter,
                                                         const std::string& startDir) {
  // The caption fills both text and caption, and startDir goes into initial; because the kind is
  // not Input, a queued Ok returns nullopt rather than the start folder.
  return textReply({Kind::OpenFile, caption, caption, Icon::None, startDir, filter});
}

std::optional<std::string> FakePrompts::doChooseSaveFile(const std::string& caption,
                                                         const std::string& filter,
                                                         const std::string& startDir) {
  return textReply({Kind::SaveFile, caption, caption, Icon::None, startDir, filter});
}
