// The goods: searching, the edit window's checks and statements, deletion
// and the batch import, against a real database file.
#include "retail/goods_catalog.h"

#include <gtest/gtest.h>

#include "data/retail_database.h"
#include "data/text_grid.h"
#include "retail/retail_text.h"
#include "station/form_checks.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

using Field = GoodsEditor::Field;
using Outcome = GoodsEditor::Outcome;

// Each test gets a fresh database file in its own temporary folder, with the suppliers inserted as
// 本店 then 光明乳业, so supplierIndex 0 is 本店 and 1 is 光明乳业.
class GoodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.open()) << db.lastError();
    for (const char* s : {"本店", "光明乳业"})
      ASSERT_TRUE(db.execute("insert into 供货商(供货商名称) values (?)", {s}));
  }

  // Writes straight to the table and bypasses the editor's checks; the barcode goes into the 备注
  // column, which the list shows as its last column.
  void addGood(const std::string& name, double price = 3.5, const std::string& barcode = "") {
    ASSERT_TRUE(db.execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {name, "250ml", "瓶", price, PinyinCode(name), barcode, "本店"}));
  }

  // Rebuilds the list from every stored good.
  void loadList() { GoodsCatalog::fill(list, GoodsCatalog(db, prompts).all()); }

  // A complete, valid add form for the name.
  void fillForm(GoodsEditor& editor, const std::string& name) {
    GoodsEditor::Form& f = editor.form();
    editor.nameChanged(name);
    f.spec = "250ml";
    f.price = "3.5";
    f.unit = "瓶";
    f.barcode = "6901";
    f.supplierIndex = 1;
  }

  int storedCount(const std::string& name) {
    return db.query("select * from 商品资料 where 名称=?", {name}).recordCount();
  }

  TempDir dir;
  // Members are initialised in declaration order, so dir exists before db takes its path from it.
  RetailDatabase db{RetailDatabase::pathIn(dir.str())};
  FakePrompts prompts;
  TextGrid list{GoodsCatalog::columns()};
};

TEST_F(GoodsTest, ListsAndSearchesByPinyinCodeOrForThePicker) {
  // The price 3.456789 is stored as given and shown as 3.46 in the list.
  addGood("鲜牛奶250ml", 3.456789, "6901234567890");
  addGood("酸牛奶", 4);
  addGood("面包", 12.5, "123");
  GoodsCatalog goods(db, prompts);
  loadList();
  ASSERT_EQ(list.dataRowCount(), 3);
  // A price stored with more than two decimals shows what the counter
  // charges for it, to the fen.
  EXPECT_EQ(list.row(1), (std::vector<std::string>{"1", "鲜牛奶250ml", "本店", "250ml", "瓶",
                                                   "3.46", "xnn250ml", "6901234567890"}));
  // The first column numbers the data rows from 1.
  EXPECT_EQ(list.cell(3, 0), "3");

  // The search box text becomes a pinyin code first: Chinese text finds too.
  auto names = [](const std::vector<Goods>& g) {
    std::vector<std::string> out;
    for (const Goods& x : g) out.push_back(x.name);
    return out;
  };
  // "NN" finds xnn250ml and snn but not mb, so the match takes a part of the code and ignores
  // letter case; "牛奶" becomes "nn" first and finds the same two.
  EXPECT_EQ(names(goods.byCode("NN")), (std::vector<std::string>{"鲜牛奶250ml", "酸牛奶"}));
  EXPECT_EQ(names(goods.byCode("牛奶")), (std::vector<std::string>{"鲜牛奶250ml", "酸牛奶"}));
  EXPECT_TRUE(goods.byCode("zzz").empty());
  // The picker looks at barcode, code and name.
  EXPECT_EQ(names(goods.pickerMatches("123")), (std::vector<std::string>{"鲜牛奶250ml", "面包"}));
  EXPECT_EQ(names(goods.pickerMatches("面")), (std::vector<std::string>{"面包"}));
  EXPECT_TRUE(goods.pickerMatches("没有").empty());
  // "%" and "_" are searched for as they are, not as wildcards.
  addGood("优惠装", 9.9, "50%OFF");
  EXPECT_EQ(names(goods.pickerMatches("%")), (std::vector<std::string>{"优惠装"}));
  EXPECT_TRUE(goods.pickerMatches("_").empty());
}

TEST_F(GoodsTest, OnlyManagingRolesMayEdit) {
  // The three managing roles pass without any prompt; each refused role, the empty one included,
  // adds the same message once.
  for (const char* role : {"超级管理员", "站长", "管理员"}) {
    EXPECT_TRUE(GoodsEditor::checkRole(prompts, role)) << role;
  }
  EXPECT_TRUE(prompts.messages().empty());
  for (const char* role : {"配送员", "收银员", ""}) {
    EXPECT_FALSE(GoodsEditor::checkRole(prompts, role)) << role;
  }
  EXPECT_EQ(prompts.messages(), std::vector<std::string>(3, "权限不够！请联系管理员"));
}

TEST_F(GoodsTest, AddStoresTheCleanedValuesAndAppendsTheRow) {
  loadList();
  GoodsEditor editor(db, prompts, list);
  // beginAdd loads the suppliers in stored order, with none chosen yet (-1).
  editor.beginAdd();
  EXPECT_EQ(editor.caption(), "添加商品");
  EXPECT_EQ(editor.buttonText(), "添加");
  EXPECT_EQ(editor.form().suppliers, (std::vector<std::string>{"本店", "光明乳业"}));
  EXPECT_EQ(editor.form().supplierIndex, -1);

  // The code is refilled from the name as typed, blanks and "'" included, but on submit the stored
  // name loses the blanks and the "'", the code becomes "tsxn", and "12.50" is stored and shown as
  // "12.5".
  fillForm(editor, "  特's鲜奶 ");
  EXPECT_EQ(editor.form().code, "  t'sxn ");  // refilled from the name as typed
  editor.form().price = "12.50";
  EXPECT_EQ(editor.submit(), Outcome::Close);
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_EQ(editor.form().name, "特s鲜奶");
  EXPECT_EQ(editor.form().price, "12.5");

  RecordSet rs = db.query("select * from 商品资料 where 名称=?", {"特s鲜奶"});
  ASSERT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text("单价"), "12.5");
  EXPECT_EQ(rs.text("供货商"), "光明乳业");
  EXPECT_EQ(rs.text("拼音码"), "tsxn");
  EXPECT_EQ(rs.text("备注"), "6901");
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.row(1), (std::vector<std::string>{"1", "特s鲜奶", "光明乳业", "250ml", "瓶",
                                                   "12.5", "tsxn", "6901"}));
  // The new row is appended after the existing rows and made current.
  EXPECT_EQ(list.currentRow(), 1);
}

// With keepAdding set, submit leaves the window open and clears only name and code, so spec,
// price, unit and supplier carry over to the next good; the new row is numbered 2 after 面包.
TEST_F(GoodsTest, KeepAddingEmptiesOnlyNameAndCode) {
  addGood("面包");
  loadList();
  GoodsEditor editor(db, prompts, list);
  editor.beginAdd();
  fillForm(editor, "鲜牛奶");
  editor.form().keepAdding = true;
  EXPECT_EQ(editor.submit(), Outcome::KeepOpen);
  EXPECT_EQ(editor.form().name, "");
  EXPECT_EQ(editor.form().code, "");
  EXPECT_EQ(editor.form().spec, "250ml");
  EXPECT_EQ(editor.form().supplierIndex, 1);
  ASSERT_EQ(list.dataRowCount(), 2);
  EXPECT_EQ(list.cell(2, 0), "2");
  EXPECT_EQ(list.cell(2, 1), "鲜牛奶");
}

// Each case spoils one field and sometimes a later one too; only the first failing field in the
// order price, name, code, spec, unit, supplier is reported, with the focus on it.
TEST_F(GoodsTest, ChecksStopAtTheFirstFailingFieldInOrder) {
  struct Case {
    const char* what;
    void (*spoil)(GoodsEditor::Form&);
    const char* message;
    Field focus;
  };
  const Case cases[] = {
      {"price letters", [](GoodsEditor::Form& f) { f.price = "abc", f.name = ""; },
       "单价不许小于等于0", Field::Price},
      {"price zero", [](GoodsEditor::Form& f) { f.price = "0"; }, "单价不许小于等于0",
       Field::Price},
      {"price negative", [](GoodsEditor::Form& f) { f.price = "-2"; }, "单价不许小于等于0",
       Field::Price},
      {"name blanks", [](GoodsEditor::Form& f) { f.name = "  ", f.spec = ""; }, "商品名称不能为空",
       Field::Name},
      {"code", [](GoodsEditor::Form& f) { f.code = "'"; }, GoodsEditor::kEmptyCode, Field::Code},
      {"spec", [](GoodsEditor::Form& f) { f.spec = "", f.unit = ""; }, "规格不能为空", Field::Spec},
      {"unit", [](GoodsEditor::Form& f) { f.unit = " "; }, "单位不能为空", Field::Unit},
      {"supplier", [](GoodsEditor::Form& f) { f.supplierIndex = -1; }, "必须填写供货商",
       Field::Supplier},
  };
  for (const Case& c : cases) {
    prompts.clear();
    // A fresh editor for each case on the same list; since every case is refused, the table and
    // the list stay empty after the loop.
    GoodsEditor editor(db, prompts, list);
    editor.beginAdd();
    fillForm(editor, "鲜牛奶");
    c.spoil(editor.form());
    EXPECT_EQ(editor.submit(), Outcome::Refused) << c.what;
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(editor.focus(), c.focus) << c.what;
  }
  EXPECT_EQ(db.query("select * from 商品资料").recordCount(), 0);
  EXPECT_EQ(list.dataRowCount(), 0);
}

// Text that is not a number in the price field is replaced by "0" before the refusal; a price with
// too many decimals keeps its text.
TEST_F(GoodsTest, PriceThatIsNotANumberIsRewrittenToZero) {
  GoodsEditor editor(db, prompts, list);
  editor.beginAdd();
  fillForm(editor, "鲜牛奶");
  editor.form().price = "abc";
  EXPECT_EQ(editor.submit(), Outcome::Refused);
  EXPECT_EQ(editor.form().price, "0");
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"单价不许小于等于0"});
}

// A price below the fen would be charged rounded: it is refused in the
// product form's words and left as typed; trailing zeros are no such price.
TEST_F(GoodsTest, PriceWithMoreThanTwoDecimalsIsRefusedAsTheProductFormRefusesIt) {
  // checkField's Money rule gives the same message that the editor shows.
  EXPECT_EQ(checkField({"单价", FieldRule::Kind::Money}, "1.234"),
            std::string(GoodsEditor::kPriceDecimals));
  // Each text has a nonzero digit below the fen: a leading blank, a trailing word and an exponent
  // (1.5e-3 is 0.0015) do not change that.
  for (const char* typed : {"1.234", " 0.005", "12.5001元", "1.5e-3"}) {
    prompts.clear();
    GoodsEditor editor(db, prompts, list);
    editor.beginAdd();
    fillForm(editor, "鲜牛奶");
    editor.form().price = typed;
    EXPECT_EQ(editor.submit(), Outcome::Refused) << typed;
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{GoodsEditor::kPriceDecimals}) << typed;
    EXPECT_EQ(editor.focus(), Field::Price) << typed;
    EXPECT_EQ(editor.form().price, typed);
  }
  EXPECT_EQ(storedCount("鲜牛奶"), 0);

  prompts.clear();
  GoodsEditor editor(db, prompts, list);
  editor.beginAdd();
  fillForm(editor, "鲜牛奶");
  // "1.230" has only a zero past the fen, so it is accepted and stored as 1.23.
  editor.form().price = "1.230";
  EXPECT_EQ(editor.submit(), Outcome::Close);
  EXPECT_TRUE(prompts.messages().empty());
  EXPECT_EQ(db.query("select 单价 from 商品资料").text("单价"), "1.23");
}

// " 鲜牛奶  " is trimmed before the duplicate check, and the message names the trimmed name.
TEST_F(GoodsTest, NameDifferingOnlyByBlanksIsADuplicate) {
  addGood("鲜牛奶");
  loadList();
  GoodsEditor editor(db, prompts, list);
  editor.beginAdd();
  fillForm(editor, " 鲜牛奶  ");
  EXPECT_EQ(editor.submit(), Outcome::Refused);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"商品名称【鲜牛奶】重复，请重新输入。"});
  EXPECT_EQ(editor.focus(), Field::Name);
  EXPECT_EQ(storedCount("鲜牛奶"), 1);
  EXPECT_EQ(list.dataRowCount(), 1);
}

// Row 0 is not a data row, so beginModify refuses it; row 1 is 鲜牛奶, stored under 本店.
TEST_F(GoodsTest, ModifyKeepsItsOwnNameButNotAnothersName) {
  addGood("鲜牛奶");
  addGood("酸奶", 4);
  loadList();
  GoodsEditor editor(db, prompts, list);
  ASSERT_FALSE(editor.beginModify(0));
  ASSERT_TRUE(editor.beginModify(1));
  EXPECT_EQ(editor.caption(), "修改商品");
  EXPECT_EQ(editor.buttonText(), "修改");
  EXPECT_EQ(editor.oldName(), "鲜牛奶");
  EXPECT_EQ(editor.form().price, "3.5");
  EXPECT_EQ(editor.form().supplierIndex, 0);  // "本店"

  // Same name, new price: no duplicate check.
  editor.form().price = "3.8";
  EXPECT_EQ(editor.submit(), Outcome::Close);
  EXPECT_TRUE(prompts.messages().empty());
  RecordSet rs = db.query("select * from 商品资料 where 名称=?", {"鲜牛奶"});
  ASSERT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text("单价"), "3.8");
  EXPECT_EQ(list.cell(1, 5), "3.8");

  // Renamed to the other good's name: refused, nothing changes.
  ASSERT_TRUE(editor.beginModify(1));
  editor.nameChanged("酸奶");
  EXPECT_EQ(editor.submit(), Outcome::Refused);
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"商品名称【酸奶】重复，请重新输入。"});
  EXPECT_EQ(storedCount("鲜牛奶"), 1);
  EXPECT_EQ(list.cell(1, 1), "鲜牛奶");

  // Renamed to a free name: the row of the old name is rewritten.
  ASSERT_TRUE(editor.beginModify(1));
  editor.nameChanged("巴氏鲜奶");
  editor.form().supplierIndex = 1;
  EXPECT_EQ(editor.submit(), Outcome::Close);
  EXPECT_EQ(storedCount("鲜牛奶"), 0);
  EXPECT_EQ(storedCount("巴氏鲜奶"), 1);
  EXPECT_EQ(list.row(1), (std::vector<std::string>{"1", "巴氏鲜奶", "光明乳业", "250ml", "瓶",
                                                   "3.8", "bsxn", ""}));
  EXPECT_EQ(db.query("select * from 商品资料").recordCount(), 2);
}

// Both editors are prepared while the database is open and submitted after it is closed, so each
// fails at its statement, reports its own message and leaves the list as it was.
TEST_F(GoodsTest, FailedStatementsAreToldAndChangeNothing) {
  addGood("鲜牛奶");
  loadList();
  GoodsEditor adder(db, prompts, list);
  adder.beginAdd();
  fillForm(adder, "酸奶");
  GoodsEditor modifier(db, prompts, list);
  ASSERT_TRUE(modifier.beginModify(1));
  modifier.form().price = "9";
  db.close();

  EXPECT_EQ(adder.submit(), Outcome::Refused);
  EXPECT_EQ(modifier.submit(), Outcome::Refused);
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{"添加商品失败", "修改商品失败"}));
  EXPECT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.cell(1, 5), "3.5");
}

// Row 2 is 酸奶; answering No keeps everything.
TEST_F(GoodsTest, DeleteAsksThenRemovesAndRenumbers) {
  addGood("鲜牛奶");
  addGood("酸奶");
  addGood("面包");
  loadList();
  GoodsCatalog goods(db, prompts);

  list.setCurrent(2, 0);
  prompts.answer(FakePrompts::Button::No);
  EXPECT_FALSE(goods.remove(list));
  EXPECT_EQ(list.dataRowCount(), 3);

  prompts.answer(FakePrompts::Button::Yes);
  // After a Yes the row is removed and the list renumbered, so 面包 moves up to row 2 with number 2.
  EXPECT_TRUE(goods.remove(list));
  const FakePrompts::Shown asked = prompts.last();
  EXPECT_EQ(asked.kind, FakePrompts::Kind::YesNo);
  EXPECT_EQ(asked.text, "确实要删除商品【酸奶】吗？");
  EXPECT_EQ(asked.caption, "询问");
  EXPECT_EQ(asked.icon, Prompts::Icon::Question);
  EXPECT_EQ(storedCount("酸奶"), 0);
  ASSERT_EQ(list.dataRowCount(), 2);
  EXPECT_EQ(list.row(2)[0], "2");
  EXPECT_EQ(list.row(2)[1], "面包");

  // With the database closed, deletion fails after the Yes, shows one message and keeps both rows.
  db.close();
  list.setCurrent(1, 0);
  prompts.answer(FakePrompts::Button::Yes);
  EXPECT_FALSE(goods.remove(list));
  EXPECT_EQ(prompts.messages(), std::vector<std::string>{"删除商品失败"});
  EXPECT_EQ(list.dataRowCount(), 2);
}

// ProductRow's com goes to 单位, sales to the price and manufacturerCode to 备注; each refusal shows
// its own message, then one summary of imported and skipped counts, and keepAdding is left on.
TEST_F(GoodsTest, BatchImportAddsEveryProductUnderTheSecondSupplier) {
  addGood("鲜牛奶");
  loadList();
  ProductRow fresh;
  fresh.name = "鲜牛奶";  // already a good: refused as a duplicate
  fresh.spec = "250ml";
  fresh.com = "瓶";
  fresh.sales = "3";
  ProductRow yoghurt;
  yoghurt.name = "老酸奶200g";
  yoghurt.spec = "200g";
  yoghurt.com = "杯";
  yoghurt.sales = "5.5";
  yoghurt.manufacturerCode = "6902";
  ProductRow free = yoghurt;
  free.name = "赠品";
  free.sales = "0";

  GoodsEditor editor(db, prompts, list);
  editor.beginAdd();
  // An empty import adds nothing and leaves keepAdding off.
  EXPECT_EQ(editor.importProducts({}), 0);
  EXPECT_FALSE(editor.form().keepAdding);

  EXPECT_EQ(editor.importProducts({fresh, yoghurt, free}), 1);
  EXPECT_TRUE(editor.form().keepAdding);
  EXPECT_EQ(prompts.messages(),
            (std::vector<std::string>{"商品名称【鲜牛奶】重复，请重新输入。", "单价不许小于等于0",
                                      "导入 1 个，跳过 2 个"}));
  RecordSet rs = db.query("select * from 商品资料 where 名称=?", {"老酸奶200g"});
  ASSERT_EQ(rs.recordCount(), 1);
  EXPECT_EQ(rs.text("拼音码"), "lsng");  // letters only
  EXPECT_EQ(rs.text("供货商"), "光明乳业");
  EXPECT_EQ(rs.text("备注"), "6902");
  EXPECT_EQ(rs.text("单位"), "杯");
  EXPECT_EQ(list.dataRowCount(), 2);
}

// With only 本店 the import uses it; with no suppliers it uses the name 供货商, and afterwards exactly
// one supplier row of that name exists for both products.
TEST_F(GoodsTest, BatchImportWithFewerThanTwoSuppliersUsesTheOnlyOneOrTheDefault) {
  ProductRow a;
  a.name = "鲜牛奶";
  a.spec = "250ml";
  a.com = "瓶";
  a.sales = "3";
  ProductRow b = a;
  b.name = "酸奶";
  struct Case {
    std::vector<const char*> suppliers;
    std::string expected;
  };
  for (const Case& c : {Case{{"本店"}, "本店"}, Case{{}, "供货商"}}) {
    SCOPED_TRACE(c.expected);
    // Both tables are emptied, so each case starts from its own suppliers only.
    ASSERT_TRUE(db.execute("delete from 供货商"));
    ASSERT_TRUE(db.execute("delete from 商品资料"));
    for (const char* s : c.suppliers)
      ASSERT_TRUE(db.execute("insert into 供货商(供货商名称) values (?)", {s}));
    prompts.clear();
    GoodsEditor editor(db, prompts, list);
    editor.beginAdd();
    EXPECT_EQ(editor.importProducts({a, b}), 2);
    EXPECT_EQ(prompts.messages(), std::vector<std::string>{"导入 2 个，跳过 0 个"});
    EXPECT_EQ(db.query("select * from 商品资料 where 供货商=?", {c.expected}).recordCount(), 2);
    EXPECT_EQ(db.query("select * from 供货商 where 供货商名称=?", {c.expected}).recordCount(), 1);
  }
}

}  // namespace
