// The staff edit window "添加（修改）员工": one staff member's fields, the
// check box "添加后关闭" and the button "添加" or "修改". It stays open beside
// the staff list (not modal); a save takes the list's selected row at that
// moment and refreshes the list afterwards. The rules are StaffAdmin's.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "people/staff_admin.h"
#include "station/ui/edit_window_frame.h"

class AppContext;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class TextGrid;

class StaffEditWindow : public QDialog {
  Q_OBJECT

 public:
  enum class Mode { Add, Modify };
  static constexpr const char* kNoRight = "权限不够！请联系管理员";
  static constexpr const char* kAskMallId = "确定要员工手机号码自动获取员工商城ID号吗？";

  // Opens the window over `parent` (deleted when closed). A role that may not
  // manage staff gets kNoRight and no window. `list` is the staff list,
  // `refresh` refills it after a save.
  static StaffEditWindow* open(AppContext& app, Mode mode, TextGrid& list,
                               std::function<void()> refresh, QWidget* parent);

  StaffEditWindow(AppContext& app, Mode mode, TextGrid& list, std::function<void()> refresh,
                  QWidget* parent = nullptr);

  Mode mode() const { return mode_; }
  QLineEdit* idBox() const { return id_; }
  QLineEdit* nameBox() const { return name_; }
  QComboBox* postBox() const { return post_; }
  QLineEdit* payBox() const { return pay_; }
  QLineEdit* telBox() const { return tel_; }
  QLineEdit* addressBox() const { return address_; }
  QLineEdit* cerBox() const { return cer_; }
  QLineEdit* passwordBox() const { return password_; }
  QComboBox* vipBox() const { return vip_; }
  QLineEdit* mallIdBox() const { return mallId_; }
  QLabel* mallIdLabel() const { return mallIdLabel_; }
  QCheckBox* closeAfterBox() const { return closeAfter_; }
  QPushButton* saveButton() const { return save_; }

  // The form as typed.
  StaffForm form() const;

 public slots:
  // "添加" / "修改".
  void save();
  // The right click on "商城ID：": asks, then fetches the mall id of the
  // number in "电话：".
  void fetchMallId();
  // The right click on "住址：": the delivery-area window composes it.
  void pickAddress();

 private:
  void fill(const StaffForm& form);
  // In modify mode the window follows the row chosen in the list.
  void followSelection();

  AppContext& app_;
  StaffAdmin admin_;
  Mode mode_;
  TextGrid& list_;
  std::function<void()> refresh_;
  // In modify mode, the row chosen in the list fills the window.
  std::unique_ptr<editframe::SelectionFollower> follower_;
  QLineEdit* id_;
  QLineEdit* name_;
  QComboBox* post_;
  QLineEdit* pay_;
  QLineEdit* tel_;
  QLineEdit* address_;
  QLineEdit* cer_;
  QLineEdit* password_;
  QComboBox* vip_;
  QLineEdit* mallId_;
  QLabel* mallIdLabel_;
  QLabel* title_ = nullptr;
  QCheckBox* closeAfter_;
  QPushButton* save_;
};
