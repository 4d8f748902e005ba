#include "retail/retail_opening.h"

#include "data/prompts.h"
#include "data/retail_database.h"
#include "retail/retail_backup.h"

namespace {

constexpr const char* kRecovered =
    "连接数据库失败,系统将会关闭并尝试使用备份的数据库。\r\n单击确定，然后重新运行本系统。";

// The damaged file has gone aside and the installed copy, which holds no
// sales, has taken its place. The day's copy written last holds far more:
// it is offered first.
std::string offerNewestCopy(RetailDatabase& db, Prompts& prompts) {
  const std::optional<RetailBackup::Copy> newest = RetailBackup(db.path()).newestDaily();
  if (!newest) return "\r\n没有找到零售数据库的每日备份，将使用安装时的空数据库。";
  if (!prompts.yesNo("零售数据库已损坏，损坏的文件已另存为：\r\n" + db.setAsidePath() +
                         "\r\n\r\n要用最近的备份【" + newest->label +
                         "】恢复零售数据库吗？\r\n选择“否”将使用安装时的空数据库。",
                     retailopening::kOfferCaption, Prompts::Icon::Question)) {
    return "\r\n将使用安装时的空数据库；备份可以稍后在“恢复数据库备份”中恢复。";
  }
  std::string error;
  if (!RetailDatabase::backupFile(newest->path, db.path(), &error))
    return "\r\n最近的备份【" + newest->label + "】没有恢复（" + error +
           "），将使用安装时的空数据库。";
  return "\r\n已用最近的备份【" + newest->label + "】恢复零售数据库。";
}

}  // namespace

RetailOpening ensureRetailDatabase(RetailDatabase& db, Prompts& prompts, const LocalDateTime& now) {
  if (db.isOpen()) return RetailOpening::Open;
  switch (db.openWithRecovery(now)) {
    case RetailDatabase::Opening::Opened:
      return RetailOpening::Open;
    case RetailDatabase::Opening::Restored: {
      // The damaged file was set aside and a copy put in its place; the next
      // start uses it.
      const std::string outcome = offerNewestCopy(db, prompts);
      prompts.message(
          std::string(kRecovered) + "\r\n损坏的数据库文件已另存为：" + db.setAsidePath() + outcome,
          "错误", Prompts::Icon::Information);
      return RetailOpening::EndProgram;
    }
    case RetailDatabase::Opening::Failed:
      // Not damage (a lock, the rights of the folder): the file stays as it
      // is and the reason is shown.
      prompts.message("连接数据库失败：" + db.lastError());
      return RetailOpening::Failed;
  }
  return RetailOpening::Failed;
}
