// Where the lists' spreadsheet exports are written (the workbook itself is
// station/report_workbook.h).
#pragma once

#include <string>

#include "data/clock.h"
#include "station/report_workbook.h"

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

// What an export that could not be written says: no folder to write it in
// (`path` empty), or the file named.
inline constexpr const char* kExportNoFolder = "导出失败：没有可以写入的临时文件夹";
std::string exportFailedText(const std::string& path);
