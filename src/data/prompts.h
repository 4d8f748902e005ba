// Everything the user is told or asked goes through Prompts: message boxes,
// OK/Cancel and Yes/No(/Cancel) questions, input boxes, balloon tips and file
// choosers. Controllers get a Prompts&; the windows use QtPrompts
// (shell/ui/qt_prompts.h) and tests a scripted fake that records what was
// shown and answers from a queue.
//
// The public calls carry the defaults (caption "信息：" for a box without a
// caption of its own); implementations override the do* functions.
#pragma once

#include <optional>
#include <string>

// How a truth value is shown to the user.
inline std::string truthText(bool value) { return value ? "真" : "假"; }

class Prompts {
 public:
  enum class Icon { None, Information, Warning, Question, Error };
  enum class Answer { Yes, No, Cancel };

  static constexpr const char* kDefaultCaption = "信息：";

  virtual ~Prompts() = default;

  void message(const std::string& text, const std::string& caption = kDefaultCaption,
               Icon icon = Icon::None) {
    doMessage(text, caption, icon);
  }
  // A truth value shows as "真" or "假".
  void message(bool value, const std::string& caption = kDefaultCaption) {
    doMessage(truthText(value), caption, Icon::None);
  }
  // Guard against a string literal picking the bool overload.
  void message(const char* text, const std::string& caption = kDefaultCaption,
               Icon icon = Icon::None) {
    doMessage(text, caption, icon);
  }
  // True for OK.
  bool okCancel(const std::string& text, const std::string& caption = kDefaultCaption,
                Icon icon = Icon::None) {
    return doOkCancel(text, caption, icon);
  }
  // True for Yes.
  bool yesNo(const std::string& text, const std::string& caption = kDefaultCaption,
             Icon icon = Icon::None) {
    return doYesNo(text, caption, icon);
  }
  Answer yesNoCancel(const std::string& text, const std::string& caption = kDefaultCaption,
                     Icon icon = Icon::None) {
    return doYesNoCancel(text, caption, icon);
  }
  // The typed text, or nothing when the box was cancelled.
  std::optional<std::string> input(const std::string& prompt,
                                   const std::string& caption = kDefaultCaption,
                                   const std::string& initial = "") {
    return doInput(prompt, caption, initial);
  }
  // A balloon tip at the box it is about (the box the user is in: the entry
  // box that refused a key, the box just entered), inside the screen. The
  // text may hold simple markup ("<font>", "<br>").
  void balloon(const std::string& text) { doBalloon(text); }
  // The chosen path, or nothing when cancelled. The filter is either Qt's
  // form ("图片 (*.jpg *.png);;全部 (*)") or the Windows form of pairs
  // ("图片|*.jpg;*.png|全部|*.*").
  std::optional<std::string> chooseOpenFile(const std::string& caption,
                                            const std::string& filter = "",
                                            const std::string& startDir = "") {
    return doChooseOpenFile(caption, filter, startDir);
  }
  std::optional<std::string> chooseSaveFile(const std::string& caption,
                                            const std::string& filter = "",
                                            const std::string& startDir = "") {
    return doChooseSaveFile(caption, filter, startDir);
  }

 protected:
  virtual void doMessage(const std::string& text, const std::string& caption, Icon icon) = 0;
  virtual bool doOkCancel(const std::string& text, const std::string& caption, Icon icon) = 0;
  virtual bool doYesNo(const std::string& text, const std::string& caption, Icon icon) = 0;
  virtual Answer doYesNoCancel(const std::string& text, const std::string& caption, Icon icon) = 0;
  virtual std::optional<std::string> doInput(const std::string& prompt, const std::string& caption,
                                             const std::string& initial) = 0;
  virtual void doBalloon(const std::string& text) = 0;
  virtual std::optional<std::string> doChooseOpenFile(const std::string& caption,
                                                      const std::string& filter,
                                                      const std::string& startDir) = 0;
  virtual std::optional<std::string> doChooseSaveFile(const std::string& caption,
                                                      const std::string& filter,
                                                      const std::string& startDir) = 0;
};
