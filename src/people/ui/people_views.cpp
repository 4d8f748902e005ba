/*
 * Registers a factory that builds a fresh StaffView for the staff kind of the base-data window.
 */
#include "people/ui/people_views.h"

#include <memory>

#include "people/ui/staff_view.h"
#include "station/ui/base_data_window.h"

ScopedRegistration registerStaffView() {
  return registerBaseDataView(BaseDataKind::Staff,
                              [](AppContext& app) { return std::make_unique<StaffView>(app); });
}
