// View 3 of the base-data window: the station's staff from the staff cache,
// with the staff edit window, deletion, and the menu "配送员" ("恢复原始密码",
// "自动配对商城员工ID"). Opening it on an empty cache offers the batch
// generation of delivery staff.
#pragma once

#include <string>

#include "people/staff_admin.h"
#include "people/ui/staff_edit_window.h"
#include "station/ui/people_list_view.h"

class AppContext;

// "查找" keeps only the staff member whose ID is exactly the text; all for no
// text.
class StaffView : public PeopleListView<StaffAdmin, StaffEditWindow> {
 public:
  explicit StaffView(AppContext& app);

  BaseDataKind kind() const override { return BaseDataKind::Staff; }
  std::string captionSuffix() const override { return "员工信息"; }
  std::string exportSuffix() const override { return "-员工信息"; }

  void fillMenu(QMenu& menu, BaseDataWindow& window) override;
  void opened(BaseDataWindow& window) override;
};
