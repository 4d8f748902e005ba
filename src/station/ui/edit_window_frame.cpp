/*
 * Builds the shared parts of the edit windows: widget factories that set object names and theme
 * roles, a layout stacker, a listener that follows the current row of a TextGrid, and refill and
 * select helpers keyed on column 0. It also has a guard that disables the save button while a save
 * runs, plus the permission check and delete-on-close showing used by openEditWindow. The free
 * helpers keep no state; SelectionFollower and OneSave are tied to their scope and undo their
 * effect in their destructors.
 */
#include "station/ui/edit_window_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "station/app_context.h"

namespace editframe {

SelectionFollower::SelectionFollower(TextGrid& list, std::function<void(int row)> onRow)
    : list_(&list), onRow_(std::move(onRow)), last_(list.currentRow()) {
  list_->addListener(this);
}

SelectionFollower::~SelectionFollower() {
  // list_ is null after gridDestroyed(), so a follower that outlives its list never touches it.
  if (list_) list_->removeListener(this);
}

void SelectionFollower::currentChanged(int row, int /*column*/) {
  // Only the row is compared. Moving from column 0 to column 2 of row 3 does nothing; row 0, rows
  // past the end and repeats of the same row are also skipped.
  if (row == last_ || row < 1 || !list_ || row >= list_->rowCount()) return;
  last_ = row;
  if (onRow_) onRow_(row);
}

void refillKeepingRow(TextGrid& list, const std::function<void()>& fill) {
  const int current = list.currentRow();
  // The id is read before fill(), which may replace the rows; with no current data row or an empty
  // id, the current row stays as fill left it.
  const std::string id = current >= 1 ? list.cell(current, 0) : std::string();
  fill();
  if (id.empty()) return;
  // When ids repeat, the first match wins; an id that is no longer listed selects nothing new.
  for (int r = 1; r < list.rowCount(); ++r) {
    if (list.cell(r, 0) == id) {
      list.setCurrent(r, 0);
      return;
    }
  }
}

int selectRowById(TextGrid& list, const std::string& id) {
  // An empty id returns at once; 0 can never be a data row, so it means not found.
  if (id.empty()) return 0;
  for (int r = 1; r < list.rowCount(); ++r) {
    if (list.cell(r, 0) == id) {
      list.setCurrent(r, 0);
      return r;
    }
  }
  return 0;
}

// The button must outlive the guard; the destructor re-enables it even when the save leaves by an
// exception.
OneSave::OneSave(QPushButton* button) : button_(button) { button_->setEnabled(false); }

OneSave::~OneSave() { button_->setEnabled(true); }

void showModifyMode(QLabel* bannerTitle, const QString& what, QPushButton* button) {
  // The banner label is optional, but the button must not be null.
  if (bannerTitle) bannerTitle->setText(QStringLiteral("修改") + what);
  button->setText(QStringLiteral("修改"));
}

void setUpEditWindow(QDialog* window, const QString& caption, int minimumWidth) {
  window->setObjectName(caption);
  window->setWindowTitle(caption);
  // Not modal, so the list beside the window stays usable.
  window->setModal(false);
  window->setMinimumWidth(minimumWidth);
}

QWidget* editBanner(QWidget* window, const QString& title, const QString& note, bool wrapNote,
                    QLabel** titleLabel) {
  auto* banner = new QWidget(window);
  banner->setObjectName("editBanner");
  banner->setProperty("role", "editBanner");
  banner->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(banner);
  layout->setContentsMargins(20, 12, 20, 12);
  layout->setSpacing(2);
  auto* titleText = new QLabel(title, banner);
  titleText->setObjectName("editBannerTitle");
  titleText->setProperty("role", "editBannerTitle");
  auto* noteLabel = new QLabel(note, banner);
  noteLabel->setObjectName("editBannerNote");
  noteLabel->setProperty("role", "editBannerNote");
  if (wrapNote) noteLabel->setWordWrap(true);
  layout->addWidget(titleText);
  layout->addWidget(noteLabel);
  if (titleLabel) *titleLabel = titleText;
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
  // Index -1 leaves no item chosen, so the editable text starts empty.
  box->setCurrentIndex(-1);
  return box;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty("role", "field");
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

QCheckBox* closeAfterBox(QWidget* parent) {
  auto* box = new QCheckBox(QStringLiteral("添加后关闭"), parent);
  box->setObjectName(QStringLiteral("添加后关闭"));
  return box;
}

QPushButton* primaryButton(const QString& text, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setProperty("role", "primary");
  button->setCursor(Qt::PointingHandCursor);
  // Not auto-default, so Enter in a box does not press it.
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
  // The trailing stretch keeps the parts at the top when the window grows taller.
  layout->addStretch(1);
}

void afterSave(QDialog* window, const std::function<void()>& refresh, const QCheckBox* closeAfter) {
  // The refresh runs before a possible close; closeAfter must not be null.
  if (refresh) refresh();
  if (closeAfter->isChecked()) window->close();
}

bool allowOpen(AppContext& app, bool mayManage, const char* noRight) {
  // The message is shown only when the role may not manage; the flag is returned unchanged.
  if (!mayManage) app.prompts().message(noRight);
  return mayManage;
}

void showOwned(QDialog* window) {
  // The window deletes itself on close, so callers must not keep using the pointer after that.
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
}

}  // namespace editframe
