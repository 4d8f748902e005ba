// The opening state of the base-data window: set by whoever opens it and kept
// until the next opener overwrites it (an opener may reopen with the picker
// mode and target "left as they were"). It lives in AppContext, one per
// process.
#pragma once

#include <string>

// The four kinds of master data the base-data window shows. The numbers are
// the window's view numbers of old, kept because the lists and the picker
// contract are described by them.
enum class BaseDataKind : int {
  Goods = 1,      // the retail goods of the local database
  Suppliers = 2,  // their suppliers
  Staff = 3,      // the station's staff (cloud)
  Products = 4,   // the station's ordinary goods, the cloud products
};

struct BaseDataOpening {
  BaseDataKind view = BaseDataKind::Goods;
  bool picker = false;
  // The name of the control that receives a picked row ("主窗口.编辑框1", ...);
  // empty for maintenance.
  std::string target;
  // The text last entered in the sale screen's entry box; the goods picker
  // (view 1) lists only the goods that match it.
  std::string searchText;
};
