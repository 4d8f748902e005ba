// The exported workbook read back from its zip parts.
#include "retail/excel_export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>

#include "data/text_grid.h"
#include "people/staff_admin.h"
#include "retail/goods_catalog.h"
#include "retail/sales_statistics.h"
#include "retail/supplier_catalog.h"
#include "support/temp_dir.h"
#include "support/workbook_reader.h"

namespace fs = std::filesystem;

namespace {

// Row 1 holds the title, merged across all eight goods columns; row 2 holds the column titles;
// list row 1 lands in sheet row 3 and list row 2 in sheet row 4.
TEST(ExcelExport, TitleMergedOverTheColumnsThenTitlesThenCells) {
  TempDir dir;
  TextGrid list(GoodsCatalog::columns());
  list.addRow({"1", "鲜牛奶", "光明乳业", "250ml", "瓶", "3.5", "xnn", "6901234567890"});
  list.addRow({"2", "面包", "本店", "个", "个", "12", "mb", ""});
  const fs::path book = dir / "out.xlsx";
  ASSERT_TRUE(writeListWorkbook(book.string(), "测试奶站-零售商品资料", list));

  const std::string sheet = unzipPart(book, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<mergeCell ref=\"A1:H1\"/>"), std::string::npos) << sheet;
  // readCells gives the text cells and readNumberCells the number cells, each keyed by reference
  // such as "B3".
  const auto cells = readCells(book);
  EXPECT_EQ(cells.at("A1"), "测试奶站-零售商品资料");
  // The column title is exported exactly as the list holds it, trailing blank included.
  EXPECT_EQ(cells.at("A2"), "序号 ");
  EXPECT_EQ(cells.at("H2"), "条形码");
  EXPECT_EQ(cells.at("B3"), "鲜牛奶");
  EXPECT_EQ(readNumberCells(book).at("F3"), "3.5");
  EXPECT_EQ(cells.at("H3"), "6901234567890");  // a text: every digit kept
  EXPECT_EQ(cells.at("A4"), "2");
  // The second good's empty barcode writes no cell, and no row follows the two data rows.
  EXPECT_EQ(cells.count("H4"), 0u);
  EXPECT_EQ(cells.count("A5"), 0u);

  // The title's format: bold, blue, 18 point, centred.
  const std::string styles = unzipPart(book, "xl/styles.xml");
  EXPECT_NE(styles.find("<b/>"), std::string::npos);
  EXPECT_NE(styles.find("<sz val=\"18\"/>"), std::string::npos);
  // The colour is written as alpha then red, green and blue, so FF0000FF is opaque blue.
  EXPECT_NE(styles.find("<color rgb=\"FF0000FF\"/>"), std::string::npos);
  EXPECT_NE(styles.find("horizontal=\"center\""), std::string::npos);
}

// Each list's figures are numbers the sheet can add up; its codes, ids and
// phone numbers are texts, leading zeros and all.
TEST(ExcelExport, FiguresAreNumbersAndCodesAndPhonesAreTexts) {
  struct Case {
    const char* list;
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows;
    // The figures that must be stored as numbers: a cell missing here, or present only among the
    // text cells, fails the case.
    std::map<std::string, std::string> numbers;  // cell: value
    // Cells that must come back as texts, in the same cell-to-value form.
    std::map<std::string, std::string> texts;
  };
  // The cases cover a goods barcode with a leading zero, a supplier phone number, a staff code
  // "0012" next to a negative figure, and a statistics totals row whose label "合计" stays text
  // while its sums are numbers.
  const Case cases[] = {
      {"goods",
       GoodsCatalog::columns(),
       {{"1", "鲜牛奶", "光明乳业", "250ml", "瓶", "3.5", "xnn", "0690123"}},
       {{"F3", "3.5"}},
       {{"A3", "1"}, {"H3", "0690123"}, {"G3", "xnn"}}},
      {"suppliers",
       SupplierCatalog::columns(),
       {{"1", "光明乳业", "02112345678", "上海", "王经理", "乳品"}},
       {},
       {{"C3", "02112345678"}}},
      {"staff",
       StaffAdmin::columns(),
       {{"0012", "刘强", "配送员", "-12.5", "13800000000", "一区", "110101199001011234", "******",
         "1", "10001"}},
       {{"D3", "-12.5"}},
       {{"A3", "0012"}, {"E3", "13800000000"}, {"G3", "110101199001011234"}, {"J3", "10001"}}},
      {"statistics",
       salesstats::listColumns(),
       {{"1", "鲜牛奶", "光明乳业", "250ml", "瓶", "3.5", "-2", "-7", "-7"},
        {"", "", "", "", "", "合计", "10.25", "35.88", "35.88"}},
       {{"G3", "-2"}, {"H3", "-7"}, {"I3", "-7"}, {"G4", "10.25"}, {"I4", "35.88"}},
       {{"F4", "合计"}}},
  };
  // One folder serves all cases; each workbook is named after its list, so no case overwrites
  // another.
  TempDir dir;
  for (const Case& c : cases) {
    TextGrid list(c.columns);
    for (const auto& row : c.rows) list.addRow(row);
    const fs::path book = dir / (std::string(c.list) + ".xlsx");
    ASSERT_TRUE(writeListWorkbook(book.string(), "测试奶站", list)) << c.list;
    const auto numbers = readNumberCells(book);
    const auto texts = readCells(book);
    for (const auto& [ref, value] : c.numbers) {
      // ASSERT stops the whole test at the first figure that was not written as a number.
      ASSERT_TRUE(numbers.count(ref)) << c.list << " " << ref << " is not a number";
      EXPECT_EQ(numbers.at(ref), value) << c.list << " " << ref;
    }
    for (const auto& [ref, value] : c.texts) {
      ASSERT_TRUE(texts.count(ref)) << c.list << " " << ref << " is not a text";
      EXPECT_EQ(texts.at(ref), value) << c.list << " " << ref;
    }
    // The column titles stay texts, figures' titles too.
    EXPECT_EQ(texts.at("A2"), c.columns[0]) << c.list;
  }
}

// Six titles and no rows give a merge of A1:F1, so the title's width follows the list's column
// count.
TEST(ExcelExport, MergeFollowsTheListsColumnCount) {
  TempDir dir;
  TextGrid list({"序号 ", "供应商名称", "联系电话", "地址", "联系人", "备注"});
  const fs::path book = dir / "s.xlsx";
  ASSERT_TRUE(writeListWorkbook(book.string(), "测试奶站-供货商资料", list));
  EXPECT_NE(unzipPart(book, "xl/worksheets/sheet1.xml").find("<mergeCell ref=\"A1:F1\"/>"),
            std::string::npos);
}

// A width of 0 hides column 1; the export drops it, so 品名 moves from C to B, there is no C2, and
// the title merge narrows to A1:B1.
TEST(ExcelExport, HiddenColumnsAreLeftOut) {
  TempDir dir;
  TextGrid list({"编号", "进价", "品名"});
  list.addRow({"7", "1.20", "鲜牛奶"});
  list.setColumnWidth(1, 0);  // the purchase price, hidden
  const fs::path book = dir / "p.xlsx";
  ASSERT_TRUE(writeListWorkbook(book.string(), "测试奶站-产品资料", list));
  const auto cells = readCells(book);
  EXPECT_EQ(cells.at("B2"), "品名");
  EXPECT_EQ(cells.at("B3"), "鲜牛奶");
  EXPECT_EQ(cells.count("C2"), 0u);
  // Every exported text cell is checked, so the hidden price cannot turn up in any other column.
  for (const auto& [ref, text] : cells) EXPECT_NE(text, "1.20") << ref;
  EXPECT_NE(unzipPart(book, "xl/worksheets/sheet1.xml").find("<mergeCell ref=\"A1:B1\"/>"),
            std::string::npos);
}

TEST(ExcelExport, UnwritablePlaceFails) {
  TempDir dir;
  TextGrid list(GoodsCatalog::columns());
  // None of the folders no/such/folder exists under dir, and the write must report false.
  EXPECT_FALSE(writeListWorkbook((dir / "no/such/folder/x.xlsx").string(), "t", list));
}

TEST(ExcelExport, PathsAreInTheTemporaryFolderAndNeverRepeat) {
  const LocalDateTime now{2024, 3, 5, 9, 8, 7, 0};
  const std::string first = exportWorkbookPath("奶站/一号-零售商品资料", now);
  // The "/" in the title becomes "_", which keeps the name a single path segment; the time is
  // appended as -yyyymmdd-hhmmss, zero padded, followed by ".xlsx".
  EXPECT_EQ(fs::path(first).filename(), "奶站_一号-零售商品资料-20240305-090807.xlsx");
  // The folder is per user: its name ends in the real user id.
  EXPECT_EQ(fs::path(first).parent_path().filename(), "milkstation-" + std::to_string(::getuid()));
  // Once a file exists at the first path, the same title and time must give a different path, so
  // two exports in one second do not overwrite each other.
  writeFileBytes(first, "x");
  const std::string second = exportWorkbookPath("奶站/一号-零售商品资料", now);
  EXPECT_NE(first, second);
  fs::remove(first);
}

// Exports hold phone and identity numbers: their folder is the user's own,
// closed to others, and a planted link or a folder of somebody else is not
// used.
TEST(ExcelExport, TheExportFolderIsPrivate) {
  TempDir root;
  // TMPDIR is saved so it can be put back at the end; if it was unset, unsetenv restores that
  // state instead.
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  ::setenv("TMPDIR", root.str().c_str(), 1);
  const fs::path expected = root / ("milkstation-" + std::to_string(::getuid()));
  // lstat reads the entry itself and not a link's target; only the permission bits are kept.
  auto mode = [](const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    return st.st_mode & 0777;
  };

  // The first call creates the folder with owner-only access, mode 0700.
  EXPECT_EQ(privateExportFolder(), expected.string());  // created
  EXPECT_EQ(mode(expected), 0700u);
  // perms::all opens the folder to everyone; the next call narrows it back to 0700 and still
  // returns it.
  fs::permissions(expected, fs::perms::all);            // opened up by someone
  EXPECT_EQ(privateExportFolder(), expected.string());  // closed again
  EXPECT_EQ(mode(expected), 0700u);

  fs::remove_all(expected);
  fs::create_directories(root / "elsewhere");
  // A link at the expected name makes privateExportFolder return "", and exportWorkbookPath then
  // returns "" as well, so no export path is handed out.
  fs::create_directory_symlink(root / "elsewhere", expected);  // a planted link
  EXPECT_EQ(privateExportFolder(), "");
  EXPECT_EQ(exportWorkbookPath("t", LocalDateTime{2024, 3, 5, 9, 8, 7, 0}), "");
  fs::remove(expected);

  // Giving the folder to another user's id needs root, so this part runs only when the effective
  // user id is 0.
  if (::geteuid() == 0) {
    // A folder of that name that belongs to another user.
    fs::create_directory(expected);
    ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
    EXPECT_EQ(privateExportFolder(), "");
  }
  // TMPDIR is restored whether or not a check above failed, because EXPECT does not leave the
  // test.
  if (saved) {
    ::setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
