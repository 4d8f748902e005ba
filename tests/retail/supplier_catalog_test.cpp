// The suppliers: the edit window's checks and statements and deletion.
#include "retail/supplier_catalog.h"

#include <gtest/gtest.h>

#include "data/retail_database.h"
#include "data/text_grid.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

// Each test gets its own database in a temporary folder, holding two suppliers (光明乳业 with every
// field, 本店 with a name only) and one good, 鲜牛奶, tied to 光明乳业 by its name, plus a list grid filled
// from the catalog.
class SupplierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // lastError is streamed so that a failed open shows its cause.
    ASSERT_TRUE(db.open()) << db.lastError();
    ASSERT_TRUE(
        db.execute("insert into 供货商(供货商名称,电话,地址,联系人,备注) values (?,?,?,?,?)",
                   {"光明乳业", "021-1", "上海", "张三", "乳品"}));
    ASSERT_TRUE(db.execute("insert into 供货商(供货商名称) values (?)", {"本店"}));
    ASSERT_TRUE(db.execute("insert into 商品资料(名称,单价,供货商) values (?,?,?)",
                           {"鲜牛奶", 3.5, "光明乳业"}));
    // The editors and remove below are handed this same grid, and the tests read it afterwards to
    // see how each one changed it.
    SupplierCatalog::fill(list, SupplierCatalog(db, prompts).all());
  }

  // Counts the rows with exactly this name: 0 means it is gone, 1 means it is stored once.
  int stored(const std::string& name) {
    return db.query("select * from 供货商 where 供货商名称=?", {name}).recordCount();
  }

  // Members are built in declaration order, so dir exists before db takes its path from it.
  TempDir dir;
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  FakePrompts prompts;
  TextGrid list{SupplierCatalog::columns()};
};

TEST_F(SupplierTest, ListShowsEverySupplierInTableOrder) {
  ASSERT_EQ(list.dataRowCount(), 2);
  // Column 0 is a running number; the rest follow the insert's order: name, phone, address,
  // contact, note.
  EXPECT_EQ(list.row(1),
            (std::vector<std::string>{"1", "光明乳业", "021-1", "上海", "张三", "乳品"}));
  // Fields never inserted show as empty strings.
  EXPECT_EQ(list.row(2), (std::vector<std::string>{"2", "本店", "", "", "", ""}));
}

TEST_F(SupplierTest, AddCleansEveryBoxAndAppendsTheRow) {
  SupplierEditor editor(db, prompts, list);
  editor.beginAdd();
  EXPECT_EQ(editor.caption(), "供货商资料【添加】");
  EXPECT_EQ(editor.buttonText(), "添加");
  // The form's fields go name, address, contact, phone, business, and each value holds something
  // submit strips: outer spaces, an apostrophe, a backslash, or CR/LF breaks.
  editor.form() = {" 伊利's ", "内蒙古\\呼和浩特", "李四", " 0471-2 ", "液奶\r\n酸奶\r\n"};
  EXPECT_TRUE(editor.submit());
  EXPECT_TRUE(prompts.messages().empty());
  RecordSet rs = db.query("select * from 供货商 where 供货商名称=?", {"伊利s"});
  ASSERT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text("地址"), "内蒙古呼和浩特");
  EXPECT_EQ(rs.text("电话"), "0471-2");
  EXPECT_EQ(rs.text("备注"), "液奶酸奶");
  // The new supplier is appended as row 3 with running number 3 and the cleaned texts.
  EXPECT_EQ(list.row(3), (std::vector<std::string>{"3", "伊利s", "0471-2", "内蒙古呼和浩特", "李四",
                                                   "液奶酸奶"}));
  EXPECT_EQ(list.currentRow(), 3);
}

TEST_F(SupplierTest, RefusalsAndFailures) {
  // A case gives the mode, the name typed, whether the database is closed after filling the form
  // so that the write fails, and the single message expected.
  struct Case {
    const char* what;
    bool modify;
    const char* name;
    bool closeDb;
    const char* message;
  };
  const Case cases[] = {
      {"empty name", false, " ' ", false, "必须填写供应商名称！"},
      {"duplicate", false, "本店 ", false, "供货商名称重复，请重新填写。"},
      {"renamed to another's", true, "本店", false, "供货商名称重复，请重新填写。"},
      {"add fails", false, "伊利", true, "添加供货商失败"},
      {"modify fails", true, "光明乳业", true, "修改供货商失败"},
  };
  for (const Case& c : cases) {
    // Reopened at the start of each case, because the failing cases close it.
    ASSERT_TRUE(db.open());
    prompts.clear();
    SupplierEditor editor(db, prompts, list);
    if (c.modify)
      ASSERT_TRUE(editor.beginModify(1));
    else
      editor.beginAdd();
    editor.form().name = c.name;
    if (c.closeDb) db.close();
    EXPECT_FALSE(editor.submit()) << c.what;
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{c.message}) << c.what;
    // After any refusal or failure, the grid still has both rows and row 1 keeps its name.
    EXPECT_EQ(list.dataRowCount(), 2) << c.what;
    EXPECT_EQ(list.cell(1, 1), "光明乳业") << c.what;
  }
}

TEST_F(SupplierTest, RenamingLeavesTheGoodsWithTheOldName) {
  SupplierEditor editor(db, prompts, list);
  ASSERT_TRUE(editor.beginModify(1));
  EXPECT_EQ(editor.caption(), "供货商资料【修改】");
  // Row 1's note, 乳品, is loaded into the form's business field.
  EXPECT_EQ(editor.form().business, "乳品");
  // Unchanged name: no duplicate check.
  editor.form().phone = "021-9";
  EXPECT_TRUE(editor.submit());
  // Column 2 is the phone.
  EXPECT_EQ(list.cell(1, 2), "021-9");

  // The same editor is reused; beginModify loads row 1 again, now with the new phone.
  ASSERT_TRUE(editor.beginModify(1));
  editor.form().name = "光明";
  EXPECT_TRUE(editor.submit());
  EXPECT_EQ(stored("光明"), 1);
  EXPECT_EQ(stored("光明乳业"), 0);
  EXPECT_EQ(list.cell(1, 1), "光明");
  RecordSet goods = db.query("select * from 商品资料 where 名称=?", {"鲜牛奶"});
  // The goods still name 光明乳业, because renaming a supplier does not change its goods.
  EXPECT_EQ(goods.text("供货商"), "光明乳业");
  EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(SupplierTest, DeleteLeavesTheGoodsOfThatSupplier) {
  SupplierCatalog suppliers(db, prompts);
  // Row 1, 光明乳业, is the one asked about and deleted.
  list.setCurrent(1, 0);
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_TRUE(suppliers.remove(list));
  const FakePrompts::Shown asked = prompts.last();
  EXPECT_EQ(asked.text, "确实要删除供货商【光明乳业】吗？");
  EXPECT_EQ(asked.caption, "询问");
  EXPECT_EQ(asked.icon, Prompts::Icon::Question);
  EXPECT_EQ(stored("光明乳业"), 0);
  ASSERT_EQ(list.dataRowCount(), 1);
  // The remaining supplier is renumbered from 2 to 1.
  EXPECT_EQ(list.row(1)[0], "1");
  EXPECT_EQ(list.row(1)[1], "本店");
  RecordSet goods = db.query("select * from 商品资料 where 供货商=?", {"光明乳业"});
  // Deleting a supplier leaves its goods in place.
  EXPECT_EQ(goods.recordCount(), 1);

  // A failed deletion is told with the goods' text.
  db.close();
  list.setCurrent(1, 0);
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_FALSE(suppliers.remove(list));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"删除商品失败"});
  // A failed deletion leaves the grid as it was.
  EXPECT_EQ(list.dataRowCount(), 1);
}

}  // namespace
