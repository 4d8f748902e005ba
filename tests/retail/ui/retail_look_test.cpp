// How the base-data window and the retail edit windows look: their Chinese
// texts render. With MS_SCREENSHOT_DIR set, each window is saved there as a
// PNG for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QTableView>

#include "retail/goods_catalog.h"
#include "retail/retail_text.h"
#include "retail/supplier_catalog.h"
#include "retail/ui/goods_edit_window.h"
#include "retail/ui/retail_views.h"
#include "retail/ui/supplier_edit_window.h"
#include "station/app_context.h"
#include "station/ui/app_font.h"
#include "station/ui/base_data_window.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"
#include "support/window_shots.h"

namespace {

// Shows the widget and lets pending events run so that it is laid out and painted, then grabs it
// as an image. saveScreenshot stores that image only when MS_SCREENSHOT_DIR is set, and the image
// is returned so its ink can be counted.
QImage shoot(QWidget& w, const QString& name) {
  w.show();
  QApplication::processEvents();
  const QImage image = w.grab().toImage();
  saveScreenshot(image, name);
  return image;
}

TEST(RetailLook, ListsAndEditWindowsRenderTheirTexts) {
  // The test stops at once if no Chinese font could be chosen, because every ink count below
  // depends on the texts being drawn.
  ASSERT_FALSE(useChineseFont().isEmpty());
  const std::vector<ScopedRegistration> retailViews = registerRetailViews();
  TempDir dir;
  FakeClock clock;
  FakePrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  app.session().role = "超级管理员";
  // The quoted, |-separated form is what splitWorkhours expects to break into the session's
  // fields.
  app.session().workhours = "\"|800|1700|城东奶站|0510-1|a@b.c|城东|||\"";
  app.session().splitWorkhours();
  RetailDatabase& db = app.retail();
  ASSERT_TRUE(db.open());
  const std::vector<std::vector<std::string>> suppliers = {
      {"本店", "0510-8281234", "无锡市梁溪区中山路1号", "王站长", "自营商品"},
      {"光明乳业", "021-5461234", "上海市闵行区", "张经理", "巴氏奶、酸奶"},
      {"桃李面包", "0510-8765432", "无锡市新吴区", "李主管", "面包糕点"}};
  for (const auto& s : suppliers)
    ASSERT_TRUE(
        db.execute("insert into 供货商(供货商名称,电话,地址,联系人,备注) values (?,?,?,?,?)",
                   {s[0], s[1], s[2], s[3], s[4]}));
  struct G {
    const char* name;
    const char* supplier;
    const char* spec;
    const char* unit;
    double price;
    const char* barcode;
  };
  const G goods[] = {{"鲜牛奶250ml", "光明乳业", "250ml", "瓶", 3.5, "6901234567890"},
                     {"原味酸奶", "光明乳业", "200g", "杯", 4.2, "6901234567891"},
                     {"高钙奶", "光明乳业", "1L", "盒", 12.8, "6901234567892"},
                     {"全麦面包", "桃李面包", "400g", "袋", 9.9, "6922345678901"},
                     {"自制豆浆", "本店", "500ml", "杯", 2, ""}};
  for (const G& g : goods)
    ASSERT_TRUE(db.execute(
        "insert into 商品资料(名称,规格,单位,单价,拼音码,备注,供货商) values (?,?,?,?,?,?,?)",
        {g.name, g.spec, g.unit, g.price, PinyinCode(g.name), g.barcode, g.supplier}));

  for (BaseDataKind kind : {BaseDataKind::Goods, BaseDataKind::Suppliers}) {
    // The kind's number names each screenshot and tags any failed check.
    const int view = static_cast<int>(kind);
    app.baseDataOpening() = BaseDataOpening{kind, false, "", ""};
    BaseDataWindow w(app);
    ASSERT_TRUE(w.prepare());
    const QImage image = shoot(w, QStringLiteral("base_data_view%1").arg(view));
    // More than 3000 inked pixels in the whole window, and more than 150 in list 1's header, show
    // that text was drawn rather than a blank frame.
    EXPECT_GT(inkPixels(image), 3000) << view;
    EXPECT_GT(inkPixels(w.listView(1)->horizontalHeader()->grab().toImage()), 150) << view;
  }

  // A separate goods grid, filled from the catalog, gives the goods editors a row 1 to modify.
  TextGrid goodsList(GoodsCatalog::columns());
  GoodsCatalog::fill(goodsList, GoodsCatalog(db, prompts).all());
  {
    GoodsEditor editor(db, prompts, goodsList);
    editor.beginAdd();
    GoodsEditWindow w(editor, app.productCache());
    EXPECT_GT(inkPixels(shoot(w, "goods_edit_add")), 1500);
  }
  {
    GoodsEditor editor(db, prompts, goodsList);
    ASSERT_TRUE(editor.beginModify(1));
    GoodsEditWindow w(editor, app.productCache());
    EXPECT_GT(inkPixels(shoot(w, "goods_edit_modify")), 1500);
  }
  TextGrid supplierList(SupplierCatalog::columns());
  SupplierCatalog::fill(supplierList, SupplierCatalog(db, prompts).all());
  {
    SupplierEditor editor(db, prompts, supplierList);
    // Row 2 is 光明乳业, the second supplier inserted.
    ASSERT_TRUE(editor.beginModify(2));
    SupplierEditWindow w(editor);
    EXPECT_GT(inkPixels(shoot(w, "supplier_edit_modify")), 1500);
  }
  {
    SupplierEditor editor(db, prompts, supplierList);
    editor.beginAdd();
    SupplierEditWindow w(editor);
    // The empty add form carries less text than the filled modify forms, so its threshold is
    // lower: 800 instead of 1500.
    EXPECT_GT(inkPixels(shoot(w, "supplier_edit_add")), 800);
  }
}

}  // namespace
