// The product edit window "添加（修改）产品": one product's fields, the hint
// about the price levels (a click opens the mall's help page), the check box
// "添加后关闭" and the button "确定" captioned with the mode. It stays open
// beside the product list (not modal); a save takes the list's selected row
// at that moment and refreshes the list afterwards. The rules are
// ProductAdmin's.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "products/product_admin.h"
#include "station/ui/edit_window_frame.h"

class AppContext;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TextGrid;

class ProductEditWindow : public QDialog {
  Q_OBJECT

 public:
  enum class Mode { Add, Modify };
  static constexpr const char* kNoRight = "权限不够！请联系管理员";
  // The mall's help page about the price levels, behind the mall address.
  static constexpr const char* kHelpPath = "/shop/goods/detail/id/34";

  // Opens the window over `parent` (deleted when closed). A role that may not
  // manage products gets kNoRight and no window.
  static ProductEditWindow* open(AppContext& app, Mode mode, TextGrid& list,
                                 std::function<void()> refresh, QWidget* parent);

  ProductEditWindow(AppContext& app, Mode mode, TextGrid& list, std::function<void()> refresh,
                    QWidget* parent = nullptr);

  // How the help page is opened (default: the desktop's web browser).
  void setUrlOpener(std::function<void(const std::string&)> opener) {
    openUrl_ = std::move(opener);
  }

  Mode mode() const { return mode_; }
  QLineEdit* idBox() const { return id_; }
  QLineEdit* nameBox() const { return name_; }
  QLineEdit* specBox() const { return spec_; }
  QComboBox* unitBox() const { return unit_; }
  QLineEdit* buyBox() const { return buy_; }
  QLineEdit* salesBox() const { return sales_; }
  // VIP2..VIP6 (0..4).
  QLineEdit* vipBox(int i) const { return vip_[static_cast<std::size_t>(i)]; }
  QLineEdit* codeBox() const { return code_; }
  QLineEdit* stockInBox() const { return tockr_; }
  QLineEdit* stockOutBox() const { return tockc_; }
  QLabel* hintLabel() const { return hint_; }
  QCheckBox* closeAfterBox() const { return closeAfter_; }
  QPushButton* saveButton() const { return save_; }

  ProductForm form() const;

 public slots:
  // "确定" ("添加" / "修改").
  void save();
  // The hint was clicked.
  void openHelp();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill(const ProductForm& form);
  // In modify mode the window follows the row chosen in the list.
  void followSelection();

  AppContext& app_;
  ProductAdmin admin_;
  Mode mode_;
  TextGrid& list_;
  std::function<void()> refresh_;
  // In modify mode, the row chosen in the list fills the window.
  std::unique_ptr<editframe::SelectionFollower> follower_;
  std::function<void(const std::string&)> openUrl_;
  QLineEdit* id_;
  QLineEdit* name_;
  QLineEdit* spec_;
  QComboBox* unit_;
  QLineEdit* buy_;
  QLineEdit* sales_;
  std::array<QLineEdit*, 5> vip_{};
  QLineEdit* code_;
  QLineEdit* tockr_;
  QLineEdit* tockc_;
  QLabel* hint_;
  QLabel* title_ = nullptr;
  QCheckBox* closeAfter_;
  QPushButton* save_;
};
