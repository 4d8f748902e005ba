/*
 * Carries out the staff and product row steps through the relay. Ids are accepted only as digits,
 * and a change by id is tied to the signed-in account through ownIdCondition. Each failure is
 * shown to the user through Prompts and returned to the caller as false, nothing or an Outcome, so
 * callers only decide what happens next.
 */
#include "station/station_rows.h"

#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/app_context.h"

namespace station_rows {

namespace {

constexpr const char* kNoSelection = "请在下面列表框选择要修改的项目";

bool checkSelected(Prompts& prompts, bool selected) {
  if (!selected) prompts.message(kNoSelection);
  return selected;
}

}  // namespace

long long wholeNumber(const std::string& digits) {
  long long n = 0;
  for (char c : digits) {
    n = n * 10 + (c - '0');
    // Stops once n passes 10^12, which is at most one step after the cap, so long digit strings
    // cannot overflow long long; for example "12" gives 1*10+2 = 12.
    if (n > 1000000000000LL) break;
  }
  return n;
}

void warnNoRight(Prompts& prompts) {
  prompts.message("您的权限不够，请联系管理员", "警告", Prompts::Icon::Warning);
}

std::optional<std::string> idToModify(Prompts& prompts, bool selected, const std::string& formId,
                                      const std::string& idLabel) {
  if (!checkSelected(prompts, selected)) return std::nullopt;
  std::string id = text::trim(formId);
  if (!isDigits(id)) {
    prompts.message(idLabel + "只能是数字");
    return std::nullopt;
  }
  return id;
}

std::optional<std::string> newestId(AppContext& app, const std::string& table,
                                    const std::string& ownerColumn) {
  // Starting at -1 lets an id of 0 count; only one-column rows of digits are looked at, and on a
  // tie the first row seen is kept.
  long long newest = -1;
  std::string id;
  const RelayRead reply = app.relay().query(
      kDb, table, "`id`", "`" + ownerColumn + "`=" + sqlQuote(app.session().user));
  if (reply) {
    for (const auto& row : RelayClient::splitReply(reply.text)) {
      if (row.size() == 1 && isDigits(row[0]) && wholeNumber(row[0]) > newest) {
        newest = wholeNumber(row[0]);
        id = row[0];
      }
    }
  }
  if (!id.empty()) return id;
  // The message names staff or product by the table and tells a failed read apart from a reply
  // without an id; only a failed read adds the network or server note.
  const bool staff = table == "staff";
  app.prompts().message(std::string(staff ? "员工" : "产品") + "已添加，但" +
                        (reply ? "没有找到它的" : "没有读到它的") + (staff ? "工号" : "编号") +
                        (reply ? "" : "（网络或服务器错误）") + "，请在列表中查看");
  return std::nullopt;
}

const char* ownerColumn(const std::string& table) {
  return table == "staff" ? "milkuser" : "milkname";
}

std::string ownIdCondition(AppContext& app, const std::string& table, const std::string& id) {
  return "`id`=" + id + " and `" + ownerColumn(table) + "`=" + sqlQuote(app.session().user);
}

bool checkOwnRow(AppContext& app, const std::string& table, const std::string& id,
                 const std::string& notFound) {
  // An id that is not digits returns false without any message.
  if (!isDigits(id)) return false;
  const RelayRead read = app.relay().query(kDb, table, "`id`", ownIdCondition(app, table, id));
  if (!read) {
    app.prompts().message("网络或服务器错误");
    return false;
  }
  // A reply with no non-empty pieces between "<br>" means this station has no row with that id.
  if (text::splitNonEmpty(read.text, "<br>").empty()) {
    app.prompts().message(notFound);
    return false;
  }
  return true;
}

bool insert(AppContext& app, const std::string& statement) {
  if (app.relay().execute(kDb, statement)) return true;
  app.prompts().message("添加失败");
  return false;
}

Outcome removeSelected(AppContext& app, const std::string& table, const std::string* selectedId,
                       const std::string& question) {
  if (!selectedId) {
    app.prompts().message("请在列表中选择要删除的项目");
    return Outcome::Refused;
  }
  // An id that is not digits is refused silently, before the question is asked.
  if (!isDigits(*selectedId)) return Outcome::Refused;
  if (!app.prompts().okCancel(question)) return Outcome::Refused;
  // The own-row check runs after the confirmation, so the row is looked up as it stands when the
  // user says OK.
  if (!checkOwnRow(app, table, *selectedId, "没有找到要删除的项目，请刷新列表后重试")) {
    return Outcome::Refused;
  }
  if (!app.relay().remove(kDb, table, ownIdCondition(app, table, *selectedId))) {
    app.prompts().message("删除失败");
    return Outcome::Failed;
  }
  app.prompts().message("成功删除");
  return Outcome::Done;
}

}  // namespace station_rows
