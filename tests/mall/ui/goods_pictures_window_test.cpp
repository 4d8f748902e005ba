// The goods picture window and the goods page against the real stand-in,
// offscreen, driven by clicks and keys: the two kinds, saving a slot
// (framed, encoded, uploaded), what a cancelled or unreadable choice
// leaves, and the menu "商品处理".
#include "mall/ui/goods_pictures_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>

#include "data/atomic_file.h"
#include "data/http_access.h"
#include "data/ui/text_grid_model.h"
#include "goods_store.h"
#include "mall/mall_client.h"
#include "mall/mall_goods.h"
#include "mall/ui/mall_goods_page.h"
#include "station/cache_loaders.h"
#include "station/ui/page_parts.h"
#include "support/station_fixture.h"
#include "support/ui_input.h"

namespace {

using Kind = FakePrompts::Kind;
using Button = FakePrompts::Button;

class GoodsPicturesWindowTest : public stationtest::StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    openShopAndSignIn();
    product_.id = "4711";
    product_.name = "鲜牛奶";
  }
  void TearDown() override { delete GoodsPicturesWindow::current(); }

  // A picture file of the given size: red, or not a picture at all.
  std::string pictureFile(const std::string& name, int width, int height) {
    const std::string path = (dir_ / name).string();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    return path;
  }

  std::string slotFile(int slot) {
    return (dir_ / "image" / (product_.id + "-" + std::to_string(slot) + ".jpg")).string();
  }

  std::string fetch(const std::string& url) {
    HttpRequest r;
    r.url = url;
    HttpReply reply;
    const std::string bytes = app_->http().fetch(r, &reply);
    return reply.statusCode == 200 ? bytes : "";
  }

  ProductRow product_;
};

TEST_F(GoodsPicturesWindowTest, MallGoodsSlotIsFramedEncodedAndUploaded) {
  GoodsPicturesWindow* w =
      GoodsPicturesWindow::open(*app_, nullptr, PictureKind::MallGoods, product_);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("城南奶站-B2C商城商品图片-鲜牛奶"));
  for (int s = 1; s <= 6; ++s) EXPECT_TRUE(w->slotPicture(s)->isVisible()) << s;
  EXPECT_EQ(w->largePicture()->size(), QSize(360, 360));

  // A wide picture, chosen by a click on slot 2, saved.
  prompts_.answerText(pictureFile("wide.png", 720, 360));
  prompts_.answer(Button::Ok);
  QTest::mouseClick(w->slotPicture(2), Qt::LeftButton);
  EXPECT_EQ(prompts_.texts(Kind::OkCancel), std::vector<std::string>{"保存"});

  const auto bytes = files::readWhole(slotFile(2));
  ASSERT_TRUE(bytes);
  QImage saved;
  ASSERT_TRUE(
      saved.loadFromData(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())), "JPG"));
  EXPECT_EQ(saved.size(), QSize(360, 360));
  // Aspect ratio kept: white above and below, the picture in the middle.
  EXPECT_GT(qGray(saved.pixel(180, 10)), 230);
  EXPECT_GT(qRed(saved.pixel(180, 180)), 200);
  EXPECT_LT(qGreen(saved.pixel(180, 180)), 60);
  // The mall has the same bytes where the goods record refers to them.
  EXPECT_EQ(fetch(app_->deployment().mallBase + "/public/uploads/images/shop" +
                  app_->mall().shopId() + "/4711-2.jpg"),
            *bytes);
  EXPECT_FALSE(w->slotPicture(2)->pixmap().isNull());
  EXPECT_TRUE(prompts_.messages().empty());

  // A second opening shows the stored picture in its slot.
  GoodsPicturesWindow* again =
      GoodsPicturesWindow::open(*app_, nullptr, PictureKind::MallGoods, product_);
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->slotPicture(2)->pixmap().isNull());
  EXPECT_TRUE(again->slotPicture(1)->pixmap().isNull());
}

// The right button on a slot clears it, after asking: the mall takes the
// picture out of its goods and its store, the slot file goes, the slot is
// empty. Cancel keeps everything.
TEST_F(GoodsPicturesWindowTest, ASlotIsClearedWithTheRightButton) {
  GoodsPicturesWindow* w =
      GoodsPicturesWindow::open(*app_, nullptr, PictureKind::MallGoods, product_);
  ASSERT_NE(w, nullptr);
  prompts_.answerText(pictureFile("p.png", 40, 40));
  prompts_.answer(Button::Ok);
  QTest::mouseClick(w->slotPicture(3), Qt::LeftButton);
  ASSERT_TRUE(std::filesystem::exists(slotFile(3)));
  const std::string stored = app_->deployment().mallBase + "/public/uploads/images/shop" +
                             app_->mall().shopId() + "/4711-3.jpg";
  ASSERT_FALSE(fetch(stored).empty());
  const std::string reference = "images/shop" + app_->mall().shopId() + "/4711-3.jpg";
  MallClient client(app_->http(), app_->deployment().mallBase, app_->mall());
  HttpReply reply;
  const std::string goods = MallGoods::addedGoodsNumber(
      client.addGoods(MallGoods::goodsForm(product_, "城南", {reference, "", reference}), &reply));
  ASSERT_FALSE(goods.empty());

  auto clearSlot3 = [&] {
    uiinput::MenuPick clear("清除图片");
    uiinput::rightClick(w->slotPicture(3));
    EXPECT_TRUE(clear.wait());
    uiinput::settle();
  };
  prompts_.clear();
  prompts_.answer(Button::Cancel);
  clearSlot3();
  EXPECT_EQ(prompts_.texts(Kind::OkCancel),
            std::vector<std::string>{"确定清除图片3吗？商城上的这张图片也会删除。"});
  EXPECT_TRUE(std::filesystem::exists(slotFile(3)));
  EXPECT_FALSE(fetch(stored).empty());

  clearSlot3();
  EXPECT_FALSE(std::filesystem::exists(slotFile(3)));
  EXPECT_EQ(fetch(stored), "");
  EXPECT_TRUE(w->slotPicture(3)->pixmap().isNull());
  EXPECT_EQ(w->statusLine()->text(), QStringLiteral("图片3已清除"));
  EXPECT_TRUE(prompts_.messages().empty());
  const auto item = GoodsStore(cloudAdmin()).find(std::stol(goods));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->pictures, (std::array<std::string, 6>{"", "", "", "", "", ""}));
}

// Nothing chosen, an unreadable file or "保存" cancelled: no slot file and
// nothing sent (the mall's copy stays).
TEST_F(GoodsPicturesWindowTest, CancelledOrUnreadableChoicesSaveNothing) {
  GoodsPicturesWindow* w =
      GoodsPicturesWindow::open(*app_, nullptr, PictureKind::MallGoods, product_);
  ASSERT_NE(w, nullptr);
  const std::string notAPicture = (dir_ / "notes.jpg").string();
  ASSERT_TRUE(files::writeAtomically(notAPicture, "just text", 0644));

  prompts_.answerCancel();  // the chooser
  QTest::mouseClick(w->slotPicture(1), Qt::LeftButton);
  prompts_.answerText(notAPicture);
  QTest::mouseClick(w->slotPicture(1), Qt::LeftButton);
  prompts_.answerText(pictureFile("small.png", 50, 80));
  prompts_.answer(Button::Cancel);  // "保存"
  QTest::mouseClick(w->slotPicture(1), Qt::LeftButton);

  EXPECT_FALSE(std::filesystem::exists(slotFile(1)));
  EXPECT_EQ(prompts_.texts(Kind::OkCancel), std::vector<std::string>{"保存"});
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"这个文件不是能读取的图片，没有保存"});
  EXPECT_TRUE(w->slotPicture(1)->pixmap().isNull());
  EXPECT_EQ(fetch(app_->deployment().mallBase + "/public/uploads/images/shop" +
                  app_->mall().shopId() + "/4711-1.jpg"),
            "");
}

// An ordinary product: one slot, its picture on the staff site in the
// station's own folder.
TEST_F(GoodsPicturesWindowTest, OrdinaryProductHasOneSlotOnTheStaffSite) {
  GoodsPicturesWindow* w =
      GoodsPicturesWindow::open(*app_, nullptr, PictureKind::Ordinary, product_);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("城南奶站-普通商品图片-4711"));
  EXPECT_TRUE(w->slotPicture(1)->isVisible());
  for (int s = 2; s <= 6; ++s) EXPECT_FALSE(w->slotPicture(s)->isVisible()) << s;

  prompts_.answerText(pictureFile("tall.png", 100, 300));
  prompts_.answer(Button::Ok);
  QTest::mouseClick(w->slotPicture(1), Qt::LeftButton);
  const auto bytes = files::readWhole(slotFile(1));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(fetch(app_->deployment().staffSiteBase + "/uploads/" + user_ + "/4711.jpg"), *bytes);
  EXPECT_TRUE(prompts_.messages().empty());
}

// The window opens over the window it was opened from, inside the screen
// (never at the screen's corner over the side menu), and Escape closes it.
TEST_F(GoodsPicturesWindowTest, OpensOverItsOwnerInsideTheScreenAndEscapeClosesIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const QRect& ownerAt :
       {QRect(40, 30, 720, 540), QRect(screen.right() - 300, 200, 700, 500)}) {
    QWidget owner;
    owner.setGeometry(ownerAt);
    owner.show();
    QPointer<GoodsPicturesWindow> w =
        GoodsPicturesWindow::open(*app_, &owner, PictureKind::MallGoods, product_);
    ASSERT_FALSE(w.isNull());
    const QRect at = w->frameGeometry();
    EXPECT_TRUE(screen.contains(at))
        << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    if (screen.contains(ownerAt)) {
      EXPECT_LE((at.center() - ownerAt.center()).manhattanLength(), 12);
    } else {
      EXPECT_TRUE(at.intersects(ownerAt));
    }
    uiinput::showActive(w);
    QTest::keyClick(w->slotPicture(1), Qt::Key_Escape);
    uiinput::settle();
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    EXPECT_TRUE(prompts_.shown().empty());  // nothing asked: closing loses nothing
  }
}

// A failed upload keeps the local file and says so; a product without a
// usable id opens no window.
TEST_F(GoodsPicturesWindowTest, FailedUploadIsSaidAndABadProductOpensNothing) {
  app_->mall().setCookie("PHPSESSID=gone; seller_auth=x");
  GoodsPicturesWindow* w =
      GoodsPicturesWindow::open(*app_, nullptr, PictureKind::MallGoods, product_);
  ASSERT_NE(w, nullptr);
  prompts_.answerText(pictureFile("p.png", 30, 30));
  prompts_.answer(Button::Ok);
  QTest::mouseClick(w->slotPicture(3), Qt::LeftButton);
  EXPECT_TRUE(std::filesystem::exists(slotFile(3)));
  EXPECT_EQ(prompts_.messages(),
            std::vector<std::string>{"图片已保存在本机，但没有上传成功，请稍后再试"});

  prompts_.clear();
  ProductRow none;
  none.name = "没有编号";
  EXPECT_EQ(GoodsPicturesWindow::open(*app_, nullptr, PictureKind::MallGoods, none), nullptr);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{GoodsPictures::kNoProduct});
}

// The page: its menu, preview and picture management reach the goods of the
// selected row; no row says which action needs one.
TEST_F(GoodsPicturesWindowTest, GoodsPageMenuActsOnTheSelectedRow) {
  MallClient client(app_->http(), app_->deployment().mallBase, app_->mall());
  HttpReply reply;
  const std::string id = MallGoods::addedGoodsNumber(
      client.addGoods(MallGoods::goodsForm(product_, "城南", {}), &reply));
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(app_->relay().execute(
      "hrdb",
      "INSERT INTO `product` (`name`,`spec`,`com`,`buy`,`sales`,`tockr`,`tockc`,`rice1`,"
      "`rice2`,`rice3`,`rice4`,`rice5`,`pym`,`bz`,`milkname`) VALUES ('鲜牛奶','1','袋',"
      "'1','2','0','0','1','1','1','1','1','x','" +
          id + "|*'," + sqlQuote(user_) + ")"));
  ASSERT_EQ(loadProductCache(app_->relay(), user_, app_->productCache()), CacheLoad::Loaded);

  MallGoodsPage page(*app_);
  page.resize(700, 400);
  page.show();
  std::vector<std::string> opened;
  page.setOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  auto menu = page.goodsMenu();
  QStringList items;
  for (QAction* a : menu->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"图片管理", "导出EXCEL", "删除", "预览"}));

  // The right button on the grid, an entry picked with the keys.
  auto choose = [&](const QString& entry, std::optional<QModelIndex> cell) {
    uiinput::MenuPick picked(entry);
    if (cell) {
      uiinput::rightClickCell(page.goodsView(), *cell);
    } else {
      uiinput::rightClick(page.goodsView()->viewport(), QPoint(20, 20));  // below the rows
    }
    EXPECT_TRUE(picked.wait()) << entry.toStdString();
    uiinput::settle();
  };
  choose("预览", std::nullopt);
  choose("图片管理", std::nullopt);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"请在表格中鼠标左键单击选择要浏览的产品",
                                                           "请选择要管理图片的产品"}));
  EXPECT_TRUE(opened.empty());

  QTest::mouseClick(page.queryButton(), Qt::LeftButton);
  ASSERT_EQ(page.goodsGrid().dataRowCount(), 1);
  EXPECT_EQ(page.statusLine()->text(), QStringLiteral("B2C商城上架商品1条"));
  const QModelIndex row = page.goodsView()->gridModel()->indexOfCell(1, 1);
  choose("预览", row);
  EXPECT_EQ(opened,
            std::vector<std::string>{app_->deployment().mallBase + "/shop/goods/detail/id/" + id});
  choose("图片管理", row);
  ASSERT_NE(GoodsPicturesWindow::current(), nullptr);
  EXPECT_EQ(GoodsPicturesWindow::current()->pictures().product().mallGoodsId, id);
  EXPECT_EQ(GoodsPicturesWindow::current()->pictures().kind(), PictureKind::MallGoods);
}

}  // namespace
