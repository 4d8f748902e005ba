// The one frame of the program's edit windows (goods, suppliers, staff,
// products): a banner with the window's title and a note line, labelled
// boxes, and one primary button. The staff and product windows also stay
// open beside their list (not modal), have "添加后关闭" and open only for a
// role that may manage their rows. The look comes from the theme.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/text_grid.h"
#include "station/ui/qt_text.h"

class AppContext;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace editframe {

// Calls `onRow` whenever another data row of `list` becomes the current one,
// for as long as it lives (or the list does): an open modify window follows
// the row the user picks in the list beside it.
class SelectionFollower : public TextGrid::Listener {
 public:
  SelectionFollower(TextGrid& list, std::function<void(int row)> onRow);
  ~SelectionFollower() override;
  SelectionFollower(const SelectionFollower&) = delete;
  SelectionFollower& operator=(const SelectionFollower&) = delete;

  void currentChanged(int row, int column) override;
  void gridDestroyed() override { list_ = nullptr; }

 private:
  TextGrid* list_;
  std::function<void(int)> onRow_;
  int last_ = -1;
};

// Refills `list` with `fill` and makes the row whose column 0 (the id) held
// the current row's id current again, so a window working on that row can
// go on with it.
void refillKeepingRow(TextGrid& list, const std::function<void()>& fill);

// Makes the row of `list` whose id (column 0) is `id` the current one;
// returns its number, 0 when it is not listed.
int selectRowById(TextGrid& list, const std::string& id);

// The save button is pressed once per save: it is disabled until the save
// returns, so a second click never starts a second save of the same form.
class OneSave {
 public:
  explicit OneSave(QPushButton* button);
  ~OneSave();
  OneSave(const OneSave&) = delete;
  OneSave& operator=(const OneSave&) = delete;

 private:
  QPushButton* button_;
};

// After an add the window edits the row just added: the banner and the
// button say "修改", so another click saves changes to that row and never
// adds it a second time.
void showModifyMode(QLabel* bannerTitle, const QString& what, QPushButton* button);

// Names the window (object name and title), keeps it not modal and gives it
// its least width.
void setUpEditWindow(QDialog* window, const QString& caption, int minimumWidth);
// The banner at the top: the title and a note line below it. `titleLabel`
// receives the title's label when given.
QWidget* editBanner(QWidget* window, const QString& title, const QString& note,
                    bool wrapNote = false, QLabel** titleLabel = nullptr);
// A text box with its object name.
QLineEdit* lineBox(const QString& name, QWidget* parent);
// An editable choice with its object name and items, none of them chosen.
QComboBox* choiceBox(const QString& name, const QStringList& items, QWidget* parent);
// The label of a field ("工号："), right-aligned.
QLabel* fieldLabel(const QString& text, QWidget* parent);
// "添加后关闭".
QCheckBox* closeAfterBox(QWidget* parent);
// The window's one main button (the save button, captioned with the mode).
QPushButton* primaryButton(const QString& text, const QString& name, QWidget* parent);
// The window's layout from top to bottom: banner, fields, bottom part.
void stackEditWindow(QWidget* window, QWidget* banner, QLayout* fields, QLayout* bottom);
// After a stored save: the list is refilled, and the window closes when
// "添加后关闭" is checked.
void afterSave(QDialog* window, const std::function<void()>& refresh, const QCheckBox* closeAfter);

// False, after telling `noRight`, for a role that may not manage the rows.
bool allowOpen(AppContext& app, bool mayManage, const char* noRight);
// Shows a window that is deleted when closed.
void showOwned(QDialog* window);

// Opens a Window(app, args...) over the parent among the args, deleted when
// closed; a role that may not manage the rows gets `noRight` and no window.
template <class Window, class... Args>
Window* openEditWindow(AppContext& app, bool mayManage, const char* noRight, Args&&... args) {
  if (!allowOpen(app, mayManage, noRight)) return nullptr;
  auto* window = new Window(app, std::forward<Args>(args)...);
  showOwned(window);
  return window;
}

}  // namespace editframe
