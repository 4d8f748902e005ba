#include "retail/excel_export.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "data/text.h"
#include "data/text_grid.h"

namespace fs = std::filesystem;

bool writeListWorkbook(const std::string& path, const std::string& title, const TextGrid& list) {
  lxw_workbook* book = workbook_new(path.c_str());
  if (!book) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
  lxw_format* heading = workbook_add_format(book);
  format_set_bold(heading);
  format_set_font_color(heading, LXW_COLOR_BLUE);
  format_set_font_size(heading, 18);
  format_set_align(heading, LXW_ALIGN_CENTER);
  format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);

  // Hidden columns (width 0, such as the purchase price when it is hidden)
  // stay out of the workbook.
  std::vector<int> shown;
  for (int c = 0; c < list.columnCount(); ++c)
    if (list.columnWidth(c) != 0) shown.push_back(c);
  const int columns = std::max(static_cast<int>(shown.size()), 1);
  const auto last = static_cast<lxw_col_t>(columns - 1);
  if (last > 0) {
    worksheet_merge_range(sheet, 0, 0, 0, last, title.c_str(), heading);
  } else {
    worksheet_write_string(sheet, 0, 0, title.c_str(), heading);
  }
  worksheet_set_row(sheet, 0, 28, nullptr);

  std::vector<std::size_t> widths(shown.size(), 4);
  for (int r = 0; r < list.rowCount(); ++r) {
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const std::string cell = list.cell(r, shown[i]);
      widths[i] = std::max(widths[i], text::gbkLength(cell));
      if (cell.empty()) continue;
      worksheet_write_string(sheet, static_cast<lxw_row_t>(r + 1), static_cast<lxw_col_t>(i),
                             cell.c_str(), nullptr);
    }
  }
  // Wide enough for the longest text (a Chinese character takes two widths).
  for (std::size_t i = 0; i < shown.size(); ++i) {
    worksheet_set_column(sheet, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i),
                         static_cast<double>(std::min<std::size_t>(widths[i], 60) + 2), nullptr);
  }
  return workbook_close(book) == LXW_NO_ERROR;
}

std::string privateExportFolder() {
  std::error_code ec;
  fs::path folder = fs::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  folder /= "milkstation-" + std::to_string(::getuid());
  // Created here, it is ours and private from the start; an existing one
  // must be a folder (not a link planted by someone else) that we own.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
    return {};
  }
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return {};
  return folder.string();
}

std::string exportWorkbookPath(const std::string& title, const LocalDateTime& now) {
  std::error_code ec;
  const std::string privateFolder = privateExportFolder();
  if (privateFolder.empty()) return {};
  const fs::path folder = privateFolder;
  std::string name;
  for (char c : title) {
    const bool unsafe = c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' ||
                        c == '<' || c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20;
    name.push_back(unsafe ? '_' : c);
  }
  if (name.empty()) name = "export";
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                now.hour, now.minute, now.second);
  fs::path path = folder / (name + "-" + stamp + ".xlsx");
  for (int n = 2; fs::exists(path, ec); ++n)
    path = folder / (name + "-" + stamp + "-" + std::to_string(n) + ".xlsx");
  return path.string();
}
