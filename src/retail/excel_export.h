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

// Where an export is written: the system's temporary folder, subfolder
// "milkstation" (created), named by the title and the time, ".xlsx". The
// station's "temp/" is not used: every file there counts as a held sale.
std::string exportWorkbookPath(const std::string& title, const LocalDateTime& now);
