// The spreadsheet export of a list: a workbook whose row 1 holds the title
// (merged over every column of the list, bold, blue, 18 point, centred),
// row 2 the column titles and rows 3 on the cell texts, all as texts so that
// codes such as barcodes keep every digit.
#pragma once

#include <string>

#include "data/clock.h"

class TextGrid;

// Writes the workbook of the list (row 0 are its titles) to `path`; false
// when it cannot be written.
bool writeListWorkbook(const std::string& path, const std::string& title, const TextGrid& list);

// The user's own folder for exports in the system's temporary folder,
// "milkstation-<user id>": created with mode 0700, and a folder of that name
// is used only when it is a real folder of this user (its mode is then made
// 0700), since exports hold phone and identity numbers. Empty when there is
// no such folder to be had.
std::string privateExportFolder();

// Where an export is written: the private export folder, named by the title
// and the time, ".xlsx"; empty when there is no private folder. The
// station's "temp/" is not used: every file there counts as a held sale.
std::string exportWorkbookPath(const std::string& title, const LocalDateTime& now);
