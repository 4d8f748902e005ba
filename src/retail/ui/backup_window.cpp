/*
 * A modal dialog that lists the backup copies it is given by their labels, in the order given, and
 * returns the one picked. Row numbers of the list are indices into copies_, which is never changed
 * after construction. "恢复" copies the selected entry into chosen_ and accepts. "取消" rejects and
 * leaves chosen_ empty, so a caller can read chosen() after exec() to learn whether a copy was
 * picked.
 */
#include "retail/ui/backup_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "station/ui/page_parts.h"

BackupWindow::BackupWindow(std::vector<RetailBackup::Copy> copies, QWidget* parent)
    : QDialog(parent), copies_(std::move(copies)) {
  setObjectName(QStringLiteral("恢复数据库备份"));
  setWindowTitle(QStringLiteral("恢复数据库备份"));
  setModal(true);
  resize(460, 340);
  auto* layout = new QVBoxLayout(this);
  auto* note =
      new QLabel(QStringLiteral("每天第一次过账和退出程序时自动备份零售数据库，保留30天"
                                "（最近的7份总会保留）。\n"
                                "选择一份备份恢复；恢复前当前数据库会另存为一份新的备份。"),
                 this);
  note->setProperty("role", "note");
  note->setWordWrap(true);
  layout->addWidget(note);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("备份列表"));
  for (const RetailBackup::Copy& c : copies_) list_->addItem(QString::fromStdString(c.label));
  // The first copy is preselected, so "恢复" works without a click.
  if (!copies_.empty()) list_->setCurrentRow(0);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  QPushButton* restore = pageparts::namedButton(QStringLiteral("恢复"), this);
  restore->setProperty("role", "primary");
  // With no copies the list is empty and "恢复" stays disabled.
  restore->setEnabled(!copies_.empty());
  QPushButton* cancel = pageparts::namedButton(QStringLiteral("取消"), this);
  buttons->addWidget(restore);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(restore, &QPushButton::clicked, this, [this] {
    const int row = list_->currentRow();
    // A row of -1 (no selection) or one past the copies leaves the dialog open with nothing
    // chosen.
    if (row < 0 || row >= static_cast<int>(copies_.size())) return;
    chosen_ = copies_[row];
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
