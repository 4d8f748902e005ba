// The steps that staff and product management take alike. Both keep the
// station's rows in a table of the shared cloud database, tied to the station
// by an owner column, change them through the relay by their numeric id, and
// mirror them in a cache that is loaded again after every change.
#pragma once

#include <algorithm>
#include <optional>
#include <string>

#include "station/caches.h"

class AppContext;
class Prompts;

namespace station_rows {

// The shared database of the staff and product tables.
inline constexpr const char* kDb = "hrdb";

enum class Outcome {
  Done,     // stored
  Refused,  // a check said no (told to the user where there is a message)
  Failed,   // the relay did not store it
};

// A whole number from digits (the caller made sure they are digits); it
// stops growing past 10^12, far beyond any id or count it is asked about.
long long wholeNumber(const std::string& digits);

// A role that may not manage the rows: "您的权限不够，请联系管理员" as a warning.
void warnNoRight(Prompts& prompts);

// The id of the row a modify changes: the form's id text without the blanks
// at both ends. Nothing when no list row is selected ("请在下面列表框选择要修改
// 的项目") or when the id is not digits (`idLabel` + "只能是数字"), so no
// statement is built around it.
std::optional<std::string> idToModify(Prompts& prompts, bool selected, const std::string& formId,
                                      const std::string& idLabel);

// The station's highest id in `table` (`ownerColumn` = the signed-in
// account): the row just inserted. Asked of the relay, since the cache keeps
// no id for a row with an empty field. When the read failed or found no id,
// nothing, after saying that the row was added but its id is not known.
std::optional<std::string> newestId(AppContext& app, const std::string& table,
                                    const std::string& ownerColumn);

// The column that ties a row of `table` to its station: `milkuser` for
// staff, `milkname` for products.
const char* ownerColumn(const std::string& table);
// "`id`=N and `<owner>`='<account>'": a statement by id reaches only a row
// of the signed-in station, whatever id was typed.
std::string ownIdCondition(AppContext& app, const std::string& table, const std::string& id);
// Before a change by id: the station has a row with this id. Another
// station's row, or none, says `notFound`; a relay that can't be asked says
// "网络或服务器错误". The id must be digits.
bool checkOwnRow(AppContext& app, const std::string& table, const std::string& id,
                 const std::string& notFound);

// Runs an INSERT through the relay; "添加失败" when it was not stored.
bool insert(AppContext& app, const std::string& statement);

// Deletes the selected row of `table` by its id after `question` was
// answered OK, and says "成功删除". Nothing selected (a null id) says
// "请在列表中选择要删除的项目"; an id that is not digits is refused before any
// statement; the delete carries the owner condition. The caller has checked
// the role.
Outcome removeSelected(AppContext& app, const std::string& table, const std::string* selectedId,
                       const std::string& question);

// The cache after a delete whose reload failed: the loader keeps the old
// list then, but the row is gone from the cloud, so it is dropped here.
template <class Row>
void forgetRow(Cache<Row>& cache, const std::string& id) {
  auto rows = *cache.snapshot();
  std::erase_if(rows, [&](const Row& row) { return row.id == id; });
  cache.replace(std::move(rows));
}

}  // namespace station_rows
