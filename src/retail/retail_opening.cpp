#include "retail/retail_opening.h"

#include "data/prompts.h"
#include "data/retail_database.h"

RetailOpening ensureRetailDatabase(RetailDatabase& db, Prompts& prompts, const LocalDateTime& now) {
  if (db.isOpen()) return RetailOpening::Open;
  switch (db.openWithRecovery(now)) {
    case RetailDatabase::Opening::Opened:
      return RetailOpening::Open;
    case RetailDatabase::Opening::Restored:
      // The damaged file was set aside and the installed copy put in its
      // place; the next start uses it.
      prompts.message(
          "连接数据库失败,系统将会关闭并尝试使用备份的数据库。\r\n单击确定，然后重新运行本系统。");
      return RetailOpening::EndProgram;
    case RetailDatabase::Opening::Failed:
      // Not damage (a lock, the rights of the folder): the file stays as it
      // is and the reason is shown.
      prompts.message("连接数据库失败：" + db.lastError());
      return RetailOpening::Failed;
  }
  return RetailOpening::Failed;
}
