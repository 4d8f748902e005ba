/*
 * Runs the two batch staff tools. Each one goes through confirmBatch (role check, then a
 * confirmation question), has a fresh StaffAdmin do the work, and reports how many rows changed.
 */
#include "people/staff_batch.h"

#include <string>

#include "data/prompts.h"
#include "people/staff_admin.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

// The duty check runs before the question, so a refused role is told first and never asked. False
// from either step means nothing runs and the caller returns 0.
bool confirmBatch(AppContext& app, const char* question) {
  if (!checkDuty(app.prompts(), app.session().role, Duty::StaffBatchTools)) return false;
  return app.prompts().okCancel(question);
}

}  // namespace

int batchRenameStaff(AppContext& app) {
  if (!confirmBatch(app, "要给全部员工随机改名吗？")) return 0;
  const int changed = StaffAdmin(app).batchRename();
  app.prompts().message("已给" + std::to_string(changed) + "个员工改名");
  return changed;
}

int batchModifyStaff(AppContext& app) {
  if (!confirmBatch(app,
                    "要把全部配送员的电话和地址批量重设吗？\n站长、管理员、会计、订单录入员和当前登"
                    "录的员工不会改变。")) {
    return 0;
  }
  const int changed = StaffAdmin(app).batchModify();
  app.prompts().message("已修改" + std::to_string(changed) + "个配送员");
  return changed;
}
