// The delivery-area window "配送范围录入窗口": four lists (province, city,
// county, town) "组合框_省级", "组合框_市级", "组合框_县级", "组合框_乡镇"
// with the labels of the chosen ids, the box "详细住址：" and "确定". Choosing
// in a list fetches the next level from the area service (AreaPicker); "确定"
// hands the composed address to the opener. It fills the company page's
// delivery-area box and the staff edit window's address box. Each list is
// also a search box: typed text lists the entries holding it.
#pragma once

#include <QDialog>
#include <QString>
#include <optional>

#include "station/area_service.h"

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class AreaWindow : public QDialog {
  Q_OBJECT

 public:
  // Opens the window modally over `parent`: the composed address when "确定"
  // was pressed with something chosen or typed; nothing when the window was
  // closed or nothing was chosen (the target then stays as it was).
  static std::optional<QString> compose(AppContext& app, QWidget* parent);

  explicit AreaWindow(AppContext& app, QWidget* parent = nullptr);

  QComboBox* list(int level) const { return lists_[level]; }
  QLabel* idLabel(int level) const { return labels_[level]; }
  QLineEdit* detailBox() const { return detail_; }
  QPushButton* okButton() const { return ok_; }
  const AreaPicker& picker() const { return picker_; }
  // The address "确定" gave, when it was pressed with something to give.
  const std::optional<QString>& address() const { return result_; }

 public slots:
  // Entry `index` of list `level` chosen: the lists below are refilled.
  void choose(int level, int index);
  // "确定".
  void confirm();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showLists();
  void makeSearchable(int level);
  // The entry of a list whose name is the typed text, else the first that
  // contains it; -1 when none does.
  int firstMatch(int level, const QString& typed) const;
  // choose(), unless that entry is chosen and its children are there.
  void chooseOnce(int level, int index);

  AppContext& app_;
  AreaService service_;
  AreaPicker picker_;
  QComboBox* lists_[AreaPicker::kLevels] = {};
  QLabel* labels_[AreaPicker::kLevels] = {};
  QLineEdit* detail_ = nullptr;
  QPushButton* ok_ = nullptr;
  std::optional<QString> result_;
};
