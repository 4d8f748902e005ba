/*
 * Builds the shared pieces of the staff and product edit windows. Callers set up the window, make
 * the banner, the boxes, the labels, "添加后关闭" and the save button, stack them with stackEditWindow,
 * and call afterSave after each stored save. openEditWindow in the header goes through allowOpen
 * and showOwned. Every widget gets its look from kEditWindowStyle, and its selectors are tied to
 * the object names and "role" properties set here.
 */
#include "people/ui/edit_window_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "station/app_context.h"

namespace peopleui {

namespace {

// The selectors match what the builders below set: #editBanner and its two labels by object name,
// QLabel[role="field"] from fieldLabel, and QPushButton[role="save"] from saveButton.
constexpr const char* kEditWindowStyle = R"(
  QDialog { background: #f4f8fc; }
  #editBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f6fb2, stop:1 #3a9ad9); }
  #editBannerTitle { color: white; font-size: 16px; font-weight: bold; }
  #editBannerNote { color: #e3f0fb; font-size: 12px; }
  QLabel[role="field"] { color: #33475b; font-size: 13px; }
  QLineEdit, QComboBox { background: white; border: 1px solid #b9c8d8; border-radius: 4px;
    padding: 3px 8px; font-size: 13px; min-height: 20px; }
  QLineEdit:focus, QComboBox:focus { border-color: #3a9ad9; }
  QLineEdit[readOnly="true"] { background: #eef3f8; }
  QCheckBox { color: #5b6b7b; font-size: 13px; }
  #hint { color: #5b6b7b; font-size: 12px; }
  QPushButton[role="save"] { background: #1f6fb2; color: white; border: none; border-radius: 4px;
    font-size: 14px; padding: 6px 0; }
  QPushButton[role="save"]:hover { background: #2b80c6; }
)";

}  // namespace

void setUpEditWindow(QDialog* window, const QString& caption, int minimumWidth) {
  // The caption is also the object name, so a window can be found by its title text.
  window->setObjectName(caption);
  window->setWindowTitle(caption);
  window->setModal(false);
  window->setStyleSheet(QString::fromUtf8(kEditWindowStyle));
  window->setMinimumWidth(minimumWidth);
}

QWidget* editBanner(QWidget* window, const QString& title, const QString& note, bool wrapNote) {
  auto* banner = new QWidget(window);
  banner->setObjectName("editBanner");
  // A plain QWidget paints no style-sheet background unless this attribute is set, so without it
  // the #editBanner gradient would not show.
  banner->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(banner);
  layout->setContentsMargins(20, 10, 20, 10);
  auto* titleLabel = new QLabel(title, banner);
  titleLabel->setObjectName("editBannerTitle");
  auto* noteLabel = new QLabel(note, banner);
  noteLabel->setObjectName("editBannerNote");
  if (wrapNote) noteLabel->setWordWrap(true);
  layout->addWidget(titleLabel);
  layout->addWidget(noteLabel);
  return banner;
}

QLineEdit* lineBox(const QString& name, QWidget* parent) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  return box;
}

QComboBox* choiceBox(const QString& name, const QStringList& items, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  for (const QString& item : items) box->addItem(item);
  // Index -1 leaves the editable box empty instead of showing the first item as if it had been
  // chosen.
  box->setCurrentIndex(-1);
  return box;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // This dynamic property is what the QLabel[role="field"] rule matches.
  label->setProperty("role", "field");
  return label;
}

QCheckBox* closeAfterBox(QWidget* parent) {
  auto* box = new QCheckBox(QStringLiteral("添加后关闭"), parent);
  box->setObjectName(QStringLiteral("添加后关闭"));
  return box;
}

QPushButton* saveButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setProperty("role", "save");
  button->setCursor(Qt::PointingHandCursor);
  // Dialog push buttons are auto-default, so pressing Enter in a box would click save; turning
  // this off means only a click saves.
  button->setAutoDefault(false);
  return button;
}

void stackEditWindow(QWidget* window, QWidget* banner, QLayout* fields, QLayout* bottom) {
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(banner);
  layout->addLayout(fields);
  layout->addLayout(bottom);
  // The stretch below the last part keeps everything packed at the top when the window grows
  // taller.
  layout->addStretch(1);
}

void afterSave(QDialog* window, const std::function<void()>& refresh, const QCheckBox* closeAfter) {
  if (refresh) refresh();
  // closeAfter must not be null. The refresh runs first, so the list is up to date even when the
  // window closes.
  if (closeAfter->isChecked()) window->close();
}

bool allowOpen(AppContext& app, bool mayManage, const char* noRight) {
  if (!mayManage) app.prompts().message(noRight);
  return mayManage;
}

void showOwned(QDialog* window) {
  // The window deletes itself on close, so callers keep no ownership; openEditWindow returns a
  // pointer that is only valid until then.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

}  // namespace peopleui
