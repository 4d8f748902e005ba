// The parts the staff and product edit windows are built from. Both stay open
// beside their list (not modal), share one look (a blue banner with the mode's
// title and a note, labelled boxes, "添加后关闭" and one save button) and
// open only for a role that may manage their rows.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class AppContext;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace peopleui {

inline QString qs(const std::string& s) { return QString::fromStdString(s); }
inline std::string ss(const QString& s) { return s.toStdString(); }
inline QStringList qsList(const std::vector<std::string>& texts) {
  QStringList list;
  for (const std::string& text : texts) list.append(qs(text));
  return list;
}

// Names the window (object name and title), keeps it not modal and gives it
// the look and its least width.
void setUpEditWindow(QDialog* window, const QString& caption, int minimumWidth);
// The banner at the top: the title and a note line below it.
QWidget* editBanner(QWidget* window, const QString& title, const QString& note,
                    bool wrapNote = false);
// A text box with its object name.
QLineEdit* lineBox(const QString& name, QWidget* parent);
// An editable choice with its object name and items, none of them chosen.
QComboBox* choiceBox(const QString& name, const QStringList& items, QWidget* parent);
// The label of a field ("工号：").
QLabel* fieldLabel(const QString& text, QWidget* parent);
// "添加后关闭".
QCheckBox* closeAfterBox(QWidget* parent);
// The save button, captioned with the mode.
QPushButton* saveButton(const QString& text, const QString& name, QWidget* parent);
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

}  // namespace peopleui
