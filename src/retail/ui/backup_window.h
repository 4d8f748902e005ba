// "恢复数据库备份": the copies of the retail database ("备份列表", the copy
// written last first) and the buttons "恢复" and "取消". The restore itself
// asks once more (RetailBackup::restore).
#pragma once

#include <QDialog>
#include <optional>

#include "retail/retail_backup.h"

class QListWidget;

class BackupWindow : public QDialog {
  Q_OBJECT

 public:
  BackupWindow(std::vector<RetailBackup::Copy> copies, QWidget* parent = nullptr);
  // The chosen copy after "恢复".
  std::optional<RetailBackup::Copy> chosen() const { return chosen_; }

 private:
  std::vector<RetailBackup::Copy> copies_;
  QListWidget* list_ = nullptr;
  std::optional<RetailBackup::Copy> chosen_;
};
