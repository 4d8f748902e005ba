// View 3 of the base-data window: the station's staff from the staff cache,
// with the staff edit window, deletion, and the menu "配送员" ("恢复原始密码",
// "自动配对商城员工ID"). Opening it on an empty cache offers the batch
// generation of delivery staff.
#pragma once

#include <QPointer>
#include <string>

#include "people/staff_admin.h"
#include "people/ui/staff_edit_window.h"
#include "retail/ui/base_data_view.h"

class AppContext;

class StaffView : public BaseDataView {
 public:
  explicit StaffView(AppContext& app);

  int number() const override { return 3; }
  std::string captionSuffix() const override { return "员工信息"; }
  std::string exportSuffix() const override { return "-员工信息"; }
  std::vector<std::string> columns() const override { return StaffAdmin::columns(); }

  void load(TextGrid& list) override;
  // Only the staff member whose ID is exactly the text; all for no text.
  void find(TextGrid& list, const std::string& text) override;

  void add(BaseDataWindow& window) override;
  void modify(BaseDataWindow& window) override;
  void remove(BaseDataWindow& window) override;
  void fillMenu(QMenu& menu, BaseDataWindow& window) override;
  void opened(BaseDataWindow& window) override;

  // The open edit window, if any.
  StaffEditWindow* editWindow() const { return editor_; }
  const std::string& filter() const { return filter_; }

 private:
  void openEditor(BaseDataWindow& window, StaffEditWindow::Mode mode);
  // The list again from the cache, with the current search filter.
  void refresh(BaseDataWindow& window);

  AppContext& app_;
  StaffAdmin admin_;
  std::string filter_;
  QPointer<StaffEditWindow> editor_;
};
