// The goods and supplier views are numbered lists: column 0 counts the data
// rows 1..n and column 1 holds the name that identifies the row in its table.
#pragma once

#include <string>
#include <vector>

#include "data/text_grid.h"

class Prompts;
class RetailDatabase;

// Writes 1..n into column 0 of every data row.
void renumberList(TextGrid& list);

// The list's rows := the items, numbered 1..n by listRow(number, item).
template <class Item, class ListRow>
void fillNumbered(TextGrid& list, const std::vector<Item>& items, ListRow listRow) {
  list.setRowCount(1);
  for (const Item& item : items) list.addRow(listRow(list.rowCount(), item));
}

// Deletes the entry of the list's current row after asking "确实要删除" +
// `kind` + "【name】吗？"; `deleteByName` is the statement, with the name as
// its one parameter. A failed statement is told as "删除商品失败", for
// suppliers too, as the station has always told it. The list is renumbered
// in every case; false when nothing was deleted.
bool removeCurrentByName(TextGrid& list, RetailDatabase& db, Prompts& prompts,
                         const std::string& kind, const std::string& deleteByName);
