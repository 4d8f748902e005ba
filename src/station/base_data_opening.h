// The opening state of the base-data window: set by whoever opens it and kept
// until the next opener overwrites it (an opener may reopen with the picker
// mode and target "left as they were"). It lives in AppContext, one per
// process.
#pragma once

#include <string>

struct BaseDataOpening {
  // 1 retail goods, 2 suppliers, 3 staff, 4 ordinary goods (cloud products).
  int view = 1;
  bool picker = false;
  // The name of the control that receives a picked row ("主窗口.编辑框1", ...);
  // empty for maintenance.
  std::string target;
  // The text last entered in the sale screen's entry box; the goods picker
  // (view 1) lists only the goods that match it.
  std::string searchText;
};
