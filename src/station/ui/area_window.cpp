#include "station/ui/area_window.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "data/prompts.h"
#include "station/app_context.h"
#include "station/ui/page_parts.h"

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

const char* const kListNames[AreaPicker::kLevels] = {"组合框_省级", "组合框_市级", "组合框_县级",
                                                     "组合框_乡镇"};
const char* const kPlaceholders[AreaPicker::kLevels] = {"请选择省份", "请选择城市", "请选择区县",
                                                        "请选择乡镇（街道）"};

}  // namespace

std::optional<QString> AreaWindow::compose(AppContext& app, QWidget* parent) {
  AreaWindow window(app, parent);
  window.exec();
  return window.address();
}

AreaWindow::AreaWindow(AppContext& app, QWidget* parent)
    : QDialog(parent),
      app_(app),
      service_(app.http(), app.deployment().areaBase, app.clock()),
      picker_(service_) {
  setWindowTitle(QStringLiteral("配送范围录入窗口"));
  setObjectName(QStringLiteral("配送范围录入窗口"));
  setModal(true);
  setMinimumWidth(420);

  auto* form = new QFormLayout;
  form->setContentsMargins(22, 18, 22, 6);
  form->setVerticalSpacing(10);
  form->setHorizontalSpacing(14);
  for (int level = 0; level < AreaPicker::kLevels; ++level) {
    lists_[level] = new QComboBox(this);
    lists_[level]->setObjectName(QString::fromUtf8(kListNames[level]));
    lists_[level]->setPlaceholderText(QString::fromUtf8(kPlaceholders[level]));
    lists_[level]->setMinimumWidth(240);
    lists_[level]->setMaxVisibleItems(20);
    makeSearchable(level);
    labels_[level] = new QLabel(this);
    labels_[level]->setMinimumWidth(130);
    form->addRow(labels_[level], lists_[level]);
    connect(lists_[level], &QComboBox::activated, this,
            [this, level](int index) { choose(level, index); });
  }
  detail_ = new QLineEdit(this);
  detail_->setObjectName(QStringLiteral("编辑框_详细住址"));
  detail_->setPlaceholderText(QStringLiteral("街道、小区、门牌号"));
  form->addRow(new QLabel(QStringLiteral("详细住址："), this), detail_);

  ok_ = pageparts::namedButton(QStringLiteral("确定"), this);
  ok_->setProperty("role", "primary");
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &AreaWindow::confirm);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 16);
  layout->addLayout(form);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(22, 8, 22, 0);
  bottom->addStretch();
  bottom->addWidget(ok_);
  layout->addLayout(bottom);

  showLists();
}

// A province has hundreds of towns: each list is also a search box. Typing
// a part of a name lists the entries that contain it; picking one of them
// (or Enter, which takes the first) chooses it as the list itself would.
void AreaWindow::makeSearchable(int level) {
  QComboBox* box = lists_[level];
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->lineEdit()->setPlaceholderText(QString::fromUtf8(kPlaceholders[level]) +
                                      QStringLiteral("，可输入名称查找"));
  auto* finder = new QCompleter(box->model(), box);
  finder->setFilterMode(Qt::MatchContains);
  finder->setCaseSensitivity(Qt::CaseInsensitive);
  finder->setCompletionMode(QCompleter::PopupCompletion);
  finder->setMaxVisibleItems(15);
  box->setCompleter(finder);
  connect(finder, qOverload<const QModelIndex&>(&QCompleter::activated), this,
          [this, level, finder](const QModelIndex& found) {
            auto* proxy = qobject_cast<QAbstractProxyModel*>(finder->completionModel());
            const QModelIndex entry = proxy ? proxy->mapToSource(found) : found;
            if (entry.isValid()) chooseOnce(level, entry.row());
          });
  // What was typed and not chosen goes back to the chosen entry's name, so
  // the box never shows a place the address will not hold.
  connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, level] {
    QComboBox* list = lists_[level];
    const int chosen = picker_.chosen(level);
    const QString shown = chosen >= 0 ? list->itemText(chosen) : QString();
    if (list->lineEdit()->text() != shown) list->lineEdit()->setText(shown);
  });
  box->lineEdit()->installEventFilter(this);
}

int AreaWindow::firstMatch(int level, const QString& typed) const {
  const QString wanted = typed.trimmed();
  if (wanted.isEmpty()) return -1;
  QComboBox* box = lists_[level];
  const int exact = box->findText(wanted, Qt::MatchFixedString);
  if (exact >= 0) return exact;
  return box->findText(wanted, Qt::MatchContains);
}

void AreaWindow::chooseOnce(int level, int index) {
  // The list and its search may both report the same pick: the children
  // are fetched once. A level whose children could not be fetched is
  // fetched again when chosen again.
  const bool fetched = level + 1 >= AreaPicker::kLevels || !picker_.entries(level + 1).empty();
  if (picker_.chosen(level) == index && fetched) return;
  choose(level, index);
}

bool AreaWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    for (int level = 0; level < AreaPicker::kLevels; ++level) {
      QComboBox* box = lists_[level];
      if (watched != box->lineEdit() || (key != Qt::Key_Return && key != Qt::Key_Enter)) continue;
      // Enter in a search box chooses the first entry that holds the
      // typed text; it never reaches "确定", the window's default button.
      const int found = firstMatch(level, box->lineEdit()->text());
      if (found >= 0) {
        chooseOnce(level, found);
      } else {
        const int chosen = picker_.chosen(level);
        box->lineEdit()->setText(chosen >= 0 ? box->itemText(chosen) : QString());
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void AreaWindow::showLists() {
  for (int level = 0; level < AreaPicker::kLevels; ++level) {
    QComboBox* box = lists_[level];
    const QSignalBlocker quiet(box);
    const auto& entries = picker_.entries(level);
    if (box->count() != static_cast<int>(entries.size()) ||
        (level > 0 && picker_.chosen(level) < 0)) {
      box->clear();
      for (const AreaEntry& e : entries) box->addItem(qs(e.name), qs(e.id));
    }
    box->setCurrentIndex(picker_.chosen(level));
    labels_[level]->setText(qs(picker_.label(level)));
  }
}

void AreaWindow::choose(int level, int index) {
  // The request blocks while window events run: no second choice meanwhile.
  setEnabled(false);
  const bool fetched = picker_.choose(level, index);
  setEnabled(true);
  showLists();
  if (!fetched) app_.prompts().message(AreaPicker::kFetchFailed);
}

void AreaWindow::confirm() {
  const std::string detail = detail_->text().toStdString();
  if (!picker_.empty(detail)) result_ = qs(picker_.address(detail));
  accept();
}
