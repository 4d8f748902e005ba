#include "people/staff_batch.h"

#include "people/staff_admin.h"

int batchRenameStaff(AppContext& app) { return StaffAdmin(app).batchRename(); }

int batchModifyStaff(AppContext& app) { return StaffAdmin(app).batchModify(); }
