/*
 * Keeps column 0 of a numbered list in step with its rows, and deletes the current row's entry by
 * name. Deleting asks first, runs the statement, drops the row that now holds the name and
 * renumbers.
 */
#include "retail/numbered_list.h"

#include "data/prompts.h"
#include "data/retail_database.h"

void renumberList(TextGrid& list) {
  // Row 0 is the header row, so data rows start at 1 and each gets its own index as its number.
  for (int r = 1; r < list.rowCount(); ++r) list.setCell(r, 0, std::to_string(r));
}

bool removeCurrentByName(TextGrid& list, RetailDatabase& db, Prompts& prompts,
                         const std::string& kind, const std::string& deleteByName) {
  const int row = list.currentRow();
  bool deleted = false;
  if (row >= 1 && row < list.rowCount()) {
    const std::string name = list.cell(row, 1);
    if (prompts.yesNo("确实要删除" + kind + "【" + name + "】吗？", "询问",
                      Prompts::Icon::Question)) {
      if (db.execute(deleteByName, {name})) {
        // Named, not numbered, after the question: the row is the one with
        // the name, wherever it stands now.
        if (const int now = list.findRow(1, name); now >= 1) list.removeRow(now);
        deleted = true;
      } else {
        prompts.message("删除商品失败");
      }
    }
  }
  renumberList(list);
  return deleted;
}
