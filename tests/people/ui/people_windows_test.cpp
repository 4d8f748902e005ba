// The staff and product edit windows and views 3 and 4 of the base-data
// window: what they show, and that their buttons and menus reach the logic.
// With MS_SCREENSHOT_DIR set, each window is saved there as a PNG.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "data/text.h"
#include "data/text_grid.h"
#include "people/ui/people_views.h"
#include "people/ui/staff_edit_window.h"
#include "people/ui/staff_view.h"
#include "products/ui/product_edit_window.h"
#include "products/ui/product_view.h"
#include "products/ui/product_views.h"
#include "retail/goods_catalog.h"
#include "shell/ui/wait_hook.h"
#include "station/action_gate.h"
#include "station/ui/app_font.h"
#include "station/ui/base_data_window.h"
#include "support/local_http_server.h"
#include "support/relay_proxy.h"
#include "support/station_fixture.h"
#include "support/ui_input.h"
#include "support/window_shots.h"

namespace {

using stationtest::StationTest;

void saveShot(QWidget& w, const QString& name) {
  if (qgetenv("MS_SCREENSHOT_DIR").isEmpty()) return;
  QApplication::processEvents();
  saveScreenshot(w.grab().toImage(), name);
}

std::string text(const QLineEdit* e) { return e->text().toStdString(); }

class PeopleWindowsTest : public StationTest {
 protected:
  void SetUp() override {
    StationTest::SetUp();
    useChineseFont();
    views_.push_back(registerStaffView());
    for (ScopedRegistration& r : registerProductViews()) views_.push_back(std::move(r));
  }

  StaffRow staffRow() {
    return {"17",          "王小明",    "配送员", "25",
            "13912345678", "城东路1号", "320101", "0123456789abcdef0123456789abcdef",
            "2",           "88"};
  }
  ProductRow productRow() {
    return {"5",   "鲜牛奶", "250ml", "瓶",  "2.1", "3.5", "10",  "4",
            "3.4", "3.3",    "3.2",   "3.1", "3",   "66",  "6901"};
  }
  void addStaff(const std::string& name, const std::string& tel) {
    StaffForm f;
    f.name = name;
    f.post = "配送员";
    f.tel = tel;
    f.address = "城南";
    f.cer = "3201";
    f.vip = "1";
    f.mallId = "0";
    ASSERT_EQ(StaffAdmin(*app_).add(f), StaffAdmin::Outcome::Done);
  }
  void addProduct(const std::string& name) {
    ProductForm f;
    f.name = name;
    f.spec = "250ml";
    f.unit = "瓶";
    f.buy = "2";
    f.sales = "3";
    f.tockr = f.tockc = "0";
    f.vip = {"3", "3", "3", "3", "3"};
    ASSERT_EQ(ProductAdmin(*app_).add(f), ProductAdmin::Outcome::Done);
  }
  // A base-data window opened for maintenance in a view, not yet shown.
  std::vector<ScopedRegistration> views_;

  std::unique_ptr<BaseDataWindow> baseData(BaseDataKind view) {
    app_->baseDataOpening() = BaseDataOpening{view, false, "", ""};
    auto w = std::make_unique<BaseDataWindow>(*app_);
    EXPECT_TRUE(w->prepare());
    return w;
  }
  QAction* menuItem(QMenu& menu, const QString& name) {
    for (QAction* a : menu.actions())
      if (a->objectName() == name) return a;
    return nullptr;
  }
  // A left click on data row `row` of the list shown in `window`.
  static void clickRow(BaseDataWindow& window, int list, int row) {
    QTableView* v = window.listView(list);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {},
                      v->visualRect(v->model()->index(row - 1, 1)).center());
  }
  // A right click on data row `row`, choosing `entry` on the menu it opens.
  static void menuOnRow(BaseDataWindow& window, int list, int row, const QString& entry) {
    QTableView* v = window.listView(list);
    const uiinput::MenuPick choice(entry);
    uiinput::rightClick(v->viewport(), v->visualRect(v->model()->index(row - 1, 1)).center());
    EXPECT_TRUE(choice.picked()) << entry.toStdString();
  }
  static void search(BaseDataWindow& window, const QString& what) {
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("编辑框1"));
    box->clear();
    uiinput::type(box, what);
    QTest::keyClick(box, Qt::Key_Return);
  }
};

TEST_F(PeopleWindowsTest, StaffEditWindowShowsTheSelectedRowAndTheMallIdOnlyWithAShop) {
  TextGrid list(StaffAdmin::columns());
  list.addRow(StaffAdmin::listRow(staffRow()));
  list.setCurrent(1, 0);

  StaffEditWindow modify(*app_, StaffEditWindow::Mode::Modify, list, {});
  EXPECT_EQ(modify.windowTitle(), QStringLiteral("添加（修改）员工"));
  EXPECT_EQ(modify.saveButton()->text(), QStringLiteral("修改"));
  EXPECT_EQ(text(modify.idBox()), "17");
  EXPECT_EQ(modify.postBox()->currentText(), QStringLiteral("配送员"));
  // The stored digest stays inside the program: the box shows the mask.
  EXPECT_EQ(text(modify.passwordBox()), StaffAdmin::kPasswordMask);
  EXPECT_EQ(list.cell(1, 7), StaffAdmin::kPasswordMask);
  EXPECT_EQ(modify.vipBox()->currentIndex(), 2);
  EXPECT_EQ(text(modify.mallIdBox()), "88");
  EXPECT_TRUE(modify.mallIdBox()->isHidden());  // no mall shop id known
  EXPECT_TRUE(modify.mallIdLabel()->isHidden());

  app_->mall().setShopId("12");
  StaffEditWindow add(*app_, StaffEditWindow::Mode::Add, list, {});
  add.show();
  EXPECT_EQ(add.saveButton()->text(), QStringLiteral("添加"));
  // An empty form, whatever row is selected; 配送员 is among the posts.
  EXPECT_EQ(text(add.idBox()), "");
  EXPECT_EQ(text(add.nameBox()), "");
  EXPECT_EQ(text(add.passwordBox()), "");
  EXPECT_GE(add.postBox()->findText(QStringLiteral("配送员")), 0);
  EXPECT_TRUE(add.mallIdBox()->isVisible());
  saveShot(add, "staff_edit_window_add");
  modify.show();
  saveShot(modify, "staff_edit_window_modify_no_shop");

  // A role that may not manage staff gets no window.
  auto clerk = context("会计");
  EXPECT_EQ(StaffEditWindow::open(*clerk, StaffEditWindow::Mode::Add, list, {}, nullptr), nullptr);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"权限不够！请联系管理员"}));
}

TEST_F(PeopleWindowsTest, RightClickOnTheMallIdAsksAndFetchesItByPhone) {
  LocalHttpServer mall;
  mall.server().Get("/seller_api/Index/staff", [](const httplib::Request& req,
                                                  httplib::Response& res) {
    res.set_content(req.get_param_value("username") == "13912345678" ? "4321" : "", "text/html");
  });
  ASSERT_TRUE(mall.start());
  Deployment d = cloudDeployment();
  d.mallBase = mall.url();
  auto app = context("站长", &d);
  app->mall().setShopId("12");
  TextGrid list(StaffAdmin::columns());
  list.addRow(StaffAdmin::listRow(staffRow()));
  list.setCurrent(1, 0);
  StaffEditWindow window(*app, StaffEditWindow::Mode::Modify, list, {});
  window.show();

  auto rightClick = [&] { uiinput::rightClick(window.mallIdBox()); };
  prompts_.answer(FakePrompts::Button::Cancel);
  rightClick();
  EXPECT_EQ(text(window.mallIdBox()), "88");
  EXPECT_TRUE(mall.requests().empty());
  prompts_.answer(FakePrompts::Button::Ok);
  rightClick();
  EXPECT_EQ(text(window.mallIdBox()), "4321");
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel),
            std::vector<std::string>(2, "确定要员工手机号码自动获取员工商城ID号吗？"));
}

// "添加" stores the member once: a click that comes while the save waits on
// the relay finds the button disabled, and after the save the window edits
// the member just added, so the next click changes that member instead of
// adding a second one.
TEST_F(PeopleWindowsTest, StaffAddStoresOnceThenTheWindowEditsTheNewMember) {
  installWindowWaitHook(app_->http());
  auto window = baseData(BaseDataKind::Staff);
  auto* view = dynamic_cast<StaffView*>(window->view());
  ASSERT_NE(view, nullptr);
  window->show();
  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("添加")));
  QPointer<StaffEditWindow> edit = view->editWindow();
  ASSERT_TRUE(edit);
  uiinput::type(edit->nameBox(), QStringLiteral("新员工"));
  uiinput::chooseInCombo(edit->postBox(), QStringLiteral("会计"));
  uiinput::type(edit->passwordBox(), QStringLiteral(" pw "));

  // The user clicks again while the first save waits for the relay.
  int clicksDuringTheSave = 0;
  QTimer impatient;
  impatient.setInterval(1);
  QObject::connect(&impatient, &QTimer::timeout, [&] {
    if (!ActionGate::busy() || clicksDuringTheSave > 0 || !edit) return;
    ++clicksDuringTheSave;
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
  });
  impatient.start();
  QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
  impatient.stop();
  uiinput::settle();
  EXPECT_EQ(clicksDuringTheSave, 1);
  ASSERT_TRUE(edit);
  // (The blanks around a new password are not kept.)
  EXPECT_EQ(rows("staff", "`name`, `post`, `pass`, `pay`", 4),
            (std::vector<std::vector<std::string>>{{"新员工", "会计", text::md5Hex("pw"), "0"}}));
  const std::string id = text(edit->idBox());
  EXPECT_TRUE(isDigits(id));  // the new member's id
  EXPECT_EQ(edit->mode(), StaffEditWindow::Mode::Modify);
  EXPECT_EQ(edit->saveButton()->text(), QStringLiteral("修改"));
  TextGrid& list = window->list(1);
  ASSERT_GE(list.currentRow(), 1);
  EXPECT_EQ(list.cell(list.currentRow(), 0), id);
  // The password box holds the mask of a stored password now, so saving
  // again keeps the digest.
  EXPECT_EQ(text(edit->passwordBox()), StaffAdmin::kPasswordMask);

  // Another click: the same member, renamed; and with "添加后关闭" the
  // window goes.
  edit->nameBox()->clear();
  uiinput::type(edit->nameBox(), QStringLiteral("改过的名字"));
  QTest::keyClick(edit->closeAfterBox(), Qt::Key_Space);
  QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(edit);
  EXPECT_EQ(rows("staff", "`id`, `name`, `pass`", 3),
            (std::vector<std::vector<std::string>>{{id, "改过的名字", text::md5Hex("pw")}}));
}

// The post is chosen, never typed; an administrator who chooses 站长 is
// refused before anything is stored, and a courier is added.
TEST_F(PeopleWindowsTest, AnAdministratorChoosesAPostAndMayNotAppointAStationMaster) {
  app_ = context("管理员");
  installWindowWaitHook(app_->http());
  auto window = baseData(BaseDataKind::Staff);
  auto* view = dynamic_cast<StaffView*>(window->view());
  ASSERT_NE(view, nullptr);
  window->show();
  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("添加")));
  QPointer<StaffEditWindow> edit = view->editWindow();
  ASSERT_TRUE(edit);
  uiinput::type(edit->nameBox(), QStringLiteral("新员工"));
  QComboBox* post = edit->postBox();
  EXPECT_EQ(post->count(), 5);
  uiinput::type(post, QStringLiteral("超级管理员"));
  EXPECT_NE(post->currentText(), QStringLiteral("超级管理员"));

  uiinput::chooseInCombo(post, QStringLiteral("站长"));
  prompts_.clear();
  QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
  uiinput::settle();
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{StaffAdmin::kAppointFault}));
  EXPECT_TRUE(rows("staff", "`id`", 1).empty());
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->mode(), StaffEditWindow::Mode::Add);

  uiinput::chooseInCombo(post, QStringLiteral("配送员"));
  QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
  uiinput::settle();
  EXPECT_EQ(rows("staff", "`name`, `post`", 2),
            (std::vector<std::vector<std::string>>{{"新员工", "配送员"}}));
}

// The relay stops answering right after the insert: the window says that
// the new member's id is unknown and closes, so no second click adds them.
TEST_F(PeopleWindowsTest, StaffAddedWithoutAReadableIdClosesTheWindow) {
  RelayProxy relay(cloudDeployment());
  const Deployment d = relay.deployment();
  app_ = context("超级管理员", &d);
  auto window = baseData(BaseDataKind::Staff);
  auto* view = dynamic_cast<StaffView*>(window->view());
  ASSERT_NE(view, nullptr);
  window->show();
  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("添加")));
  QPointer<StaffEditWindow> edit = view->editWindow();
  ASSERT_TRUE(edit);
  uiinput::type(edit->nameBox(), QStringLiteral("断网员工"));
  uiinput::chooseInCombo(edit->postBox(), QStringLiteral("会计"));
  relay.passOnly(1);  // the insert
  QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
  uiinput::settle();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(!edit || !edit->isVisible());
  EXPECT_EQ(prompts_.messages(),
            std::vector<std::string>{
                "员工已添加，但没有读到它的工号（网络或服务器错误），请在列表中查看"});
  window.reset();
  app_ = context("超级管理员");  // past the cut-off relay
  EXPECT_EQ(rows("staff", "`name`", 1), (std::vector<std::vector<std::string>>{{"断网员工"}}));
}

TEST_F(PeopleWindowsTest, ProductEditWindowFillsFromTheRowOpensHelpAndSaves) {
  TextGrid list(ProductAdmin::columns());
  list.addRow(ProductAdmin::listRow(productRow()));
  list.setCurrent(1, 0);
  ProductEditWindow modify(*app_, ProductEditWindow::Mode::Modify, list, {});
  EXPECT_EQ(modify.windowTitle(), QStringLiteral("添加（修改）产品"));
  EXPECT_EQ(modify.saveButton()->text(), QStringLiteral("修改"));
  EXPECT_EQ(modify.saveButton()->objectName(), QStringLiteral("确定"));
  EXPECT_EQ(text(modify.idBox()), "5");
  EXPECT_EQ(modify.unitBox()->currentText(), QStringLiteral("瓶"));
  EXPECT_EQ(text(modify.vipBox(0)), "3.4");
  EXPECT_EQ(text(modify.vipBox(4)), "3");
  EXPECT_EQ(text(modify.codeBox()), "6901");
  EXPECT_EQ(text(modify.stockInBox()), "10");
  EXPECT_TRUE(modify.stockInBox()->isHidden());
  std::vector<std::string> opened;
  modify.setUrlOpener([&](const std::string& url) { opened.push_back(url); });
  modify.show();
  QTest::mouseClick(modify.hintLabel(), Qt::LeftButton);
  EXPECT_EQ(opened,
            (std::vector<std::string>{cloudDeployment().mallBase + "/shop/goods/detail/id/34"}));
  saveShot(modify, "product_edit_window_modify");

  // Adding goes through the product view, whose list then shows the new
  // product as the chosen row; a double click on "添加" stores it once.
  auto window = baseData(BaseDataKind::Products);
  auto* view = dynamic_cast<ProductView*>(window->view());
  ASSERT_NE(view, nullptr);
  window->show();
  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("添加")));
  ASSERT_NE(view->editWindow(), nullptr);
  ProductEditWindow& add = *view->editWindow();
  uiinput::type(add.nameBox(), QStringLiteral("核桃奶"));
  uiinput::type(add.unitBox(), QStringLiteral("公斤"));
  QTest::mouseClick(add.saveButton(), Qt::LeftButton);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"单位只能是，瓶/塑瓶/袋/盒/杯/屋/箱/件"}));
  EXPECT_EQ(rows("product", "`name`", 1), (std::vector<std::vector<std::string>>{}));
  add.unitBox()->clearEditText();
  uiinput::type(add.unitBox(), QStringLiteral("塑瓶"));
  uiinput::type(add.salesBox(), QStringLiteral("4"));
  // A double click: to a button, the second press of a double click is one
  // more click.
  QTest::mouseClick(add.saveButton(), Qt::LeftButton);
  QTest::mouseClick(add.saveButton(), Qt::LeftButton);
  uiinput::settle();
  EXPECT_TRUE(add.isVisible());  // "添加后关闭" not checked
  EXPECT_EQ(rows("product", "`name`, `com`, `sales`, `bz`", 4),
            (std::vector<std::vector<std::string>>{{"核桃奶", "塑瓶", "4", "*|*"}}));
  EXPECT_EQ(add.mode(), ProductEditWindow::Mode::Modify);
  TextGrid& products = window->list(2);
  ASSERT_GE(products.currentRow(), 1);
  EXPECT_EQ(products.cell(products.currentRow(), 0), text(add.idBox()));
  saveShot(add, "product_edit_window_add");
}

// Names that hold the relay's separators or its escapes, read from the
// cloud into the list and the edit window and saved again with another
// price, keep their text exactly.
TEST_F(PeopleWindowsTest, AwkwardProductNamesKeepTheirTextThroughAnEdit) {
  const std::vector<std::string> names = {"A*&*B", "<br>", "&amp;", "a&lt;b", "x*&", "&*y", "&"};
  for (const std::string& name : names) {
    ProductForm f;
    f.name = name;
    f.spec = name;  // a field between two others
    f.unit = "瓶";
    f.sales = "3";
    ASSERT_EQ(ProductAdmin(*app_).add(f), ProductAdmin::Outcome::Done) << name;
  }
  auto window = baseData(BaseDataKind::Products);
  auto* view = dynamic_cast<ProductView*>(window->view());
  ASSERT_NE(view, nullptr);
  TextGrid& list = window->list(2);
  window->show();
  prompts_.clear();
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const int row = list.findRow(1, name);
    ASSERT_GE(row, 1);
    clickRow(*window, 2, row);
    if (!view->editWindow())
      uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("修改")));
    QPointer<ProductEditWindow> edit = view->editWindow();
    ASSERT_TRUE(edit);
    EXPECT_EQ(text(edit->nameBox()), name);
    EXPECT_EQ(text(edit->specBox()), name);
    edit->salesBox()->clear();
    uiinput::type(edit->salesBox(), QStringLiteral("4.5"));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    uiinput::settle();
  }
  EXPECT_TRUE(prompts_.messages().empty());
  std::vector<std::vector<std::string>> expected;
  for (const std::string& name : names) expected.push_back({name, name, "4.5"});
  EXPECT_EQ(rows("product", "`name`, `spec`, `sales`", 3, " order by `id`"), expected);
  for (const std::string& name : names) EXPECT_GE(list.findRow(1, name), 1) << name;
}

TEST_F(PeopleWindowsTest, StaffViewListsFindsAndOpensItsWindowsAndMenu) {
  addStaff("张三", "13900000011");
  addStaff("李四", "13900000012");
  auto window = baseData(BaseDataKind::Staff);
  auto* view = dynamic_cast<StaffView*>(window->view());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("城南奶站员工信息"));
  TextGrid& list = window->list(1);
  EXPECT_EQ(list.row(0), StaffAdmin::columns());
  ASSERT_EQ(list.dataRowCount(), 2);
  EXPECT_EQ(list.cell(2, 1), "李四");
  EXPECT_FALSE(window->listView(1)->isHidden());
  EXPECT_TRUE(window->listView(2)->isHidden());
  window->resize(900, 420);
  window->show();
  saveShot(*window, "base_data_view3_staff");

  const std::string firstId = list.cell(1, 0);
  search(*window, QString::fromStdString(firstId));
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.cell(1, 1), "张三");

  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("添加")));
  QPointer<StaffEditWindow> first = view->editWindow();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->mode(), StaffEditWindow::Mode::Add);
  clickRow(*window, 1, 1);
  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("修改")));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(first);  // the open one was closed first
  ASSERT_TRUE(view->editWindow());
  EXPECT_EQ(view->editWindow()->mode(), StaffEditWindow::Mode::Modify);
  EXPECT_EQ(text(view->editWindow()->nameBox()), "张三");

  // The row's menu "配送员".
  {
    QMenu menu;
    view->fillMenu(menu, *window);
    EXPECT_EQ(menu.title(), QStringLiteral("配送员"));
  }
  prompts_.clear();
  menuOnRow(*window, 1, 1, QStringLiteral("恢复原始密码"));
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"已恢复原始密码：860297"}));
  menuOnRow(*window, 1, 1, QStringLiteral("自动配对商城员工ID"));
  EXPECT_EQ(prompts_.messages().back(),
            "获取到0个商城ID，未获取商城ID的有1个，请检查员工是否在商城注册，然后手动修改！");
  EXPECT_EQ(list.dataRowCount(), 1);  // listed again with the search kept

  // "删除" asks, naming the member, then removes.
  prompts_.clear();
  clickRow(*window, 1, 1);
  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("删除")));
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel),
            (std::vector<std::string>{"确定要删除员工【张三】吗？"}));
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"成功删除"}));
  EXPECT_EQ(rows("staff", "`name`", 1), (std::vector<std::vector<std::string>>{{"李四"}}));
}

// After a save the edited row stays selected, so the open modify window saves
// again; choosing another row in the list fills the open window with it.
TEST_F(PeopleWindowsTest, TheModifyWindowSavesAgainAndFollowsTheList) {
  addStaff("张三", "13900000021");
  addStaff("李四", "13900000022");
  auto window = baseData(BaseDataKind::Staff);
  auto* view = dynamic_cast<StaffView*>(window->view());
  ASSERT_NE(view, nullptr);
  TextGrid& list = window->list(1);
  window->show();
  clickRow(*window, 1, 1);
  uiinput::clickTool(window->findChild<QAction*>(QStringLiteral("修改")));
  QPointer<StaffEditWindow> edit = view->editWindow();
  ASSERT_TRUE(edit);
  prompts_.clear();
  for (const char* name : {"张三丰", "张三三"}) {
    edit->nameBox()->clear();
    uiinput::type(edit->nameBox(), QString::fromUtf8(name));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(edit);
    EXPECT_EQ(list.cell(list.currentRow(), 1), name);
  }
  EXPECT_TRUE(prompts_.messages().empty());
  EXPECT_EQ(rows("staff", "`name`", 1),
            (std::vector<std::vector<std::string>>{{"张三三"}, {"李四"}}));

  clickRow(*window, 1, 2);
  EXPECT_EQ(text(edit->nameBox()), "李四");
  EXPECT_EQ(text(edit->idBox()), list.cell(2, 0));

  // A role that may not manage staff hears why nothing opens.
  auto courier = context("配送员");
  courier->baseDataOpening() = BaseDataOpening{BaseDataKind::Staff, false, "", ""};
  BaseDataWindow theirs(*courier);
  ASSERT_TRUE(theirs.prepare());
  theirs.show();
  prompts_.clear();
  uiinput::clickTool(theirs.findChild<QAction*>(QStringLiteral("添加")));
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"权限不够！请联系管理员"}));
}

// "恢复原始密码" on a staff row: a delivery staff member hears the refusal
// before anything is asked or stored, and the password in the cloud stays.
TEST_F(PeopleWindowsTest, DeliveryStaffAreRefusedTheResetOfAPassword) {
  addStaff("张三", "13900000031");
  const std::string chosen = "0123456789abcdef0123456789abcdef";
  ASSERT_TRUE(app_->relay().update("hrdb", "staff", "`pass`=" + sqlQuote(chosen),
                                   "`milkuser`=" + sqlQuote(user_)));
  auto courier = context("配送员");
  courier->staffCache().replace(*app_->staffCache().snapshot());
  courier->baseDataOpening() = BaseDataOpening{BaseDataKind::Staff, false, "", ""};
  BaseDataWindow theirs(*courier);
  ASSERT_TRUE(theirs.prepare());
  theirs.show();
  ASSERT_EQ(theirs.list(1).dataRowCount(), 1);
  prompts_.clear();
  menuOnRow(theirs, 1, 1, QStringLiteral("恢复原始密码"));
  ASSERT_EQ(prompts_.shown().size(), 1u);
  EXPECT_EQ(prompts_.last().kind, FakePrompts::Kind::Message);
  EXPECT_EQ(prompts_.last().text, "权限不够！请联系管理员");
  EXPECT_EQ(rows("staff", "`pass`", 1), (std::vector<std::vector<std::string>>{{chosen}}));
}

TEST_F(PeopleWindowsTest, StaffViewOnAnEmptyStationOffersDeliveryStaff) {
  prompts_.answerText("2");
  auto window = baseData(BaseDataKind::Staff);
  EXPECT_EQ(prompts_.shown().front().text, "是否批量生成配送员？最大支持批量生成300人");
  EXPECT_EQ(window->list(1).dataRowCount(), 2);
  EXPECT_EQ(rows("staff", "`name`", 1),
            (std::vector<std::vector<std::string>>{{"配送员1"}, {"配送员2"}}));
}

TEST_F(PeopleWindowsTest, ProductViewHidesThePurchasePriceAndRecordsThePictureProduct) {
  addProduct("鲜牛奶");
  addProduct("酸奶");
  app_->settings().writeSetting("set", "hide", "真");
  auto window = baseData(BaseDataKind::Products);
  auto* view = dynamic_cast<ProductView*>(window->view());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("城南奶站商品信息-服务器商品"));
  TextGrid& list = window->list(2);
  EXPECT_EQ(list.row(0), ProductAdmin::columns());
  ASSERT_EQ(list.dataRowCount(), 2);
  EXPECT_EQ(list.cell(1, 13), "*|*");
  EXPECT_EQ(list.columnWidth(ProductAdmin::kPurchasePriceColumn), 0);
  EXPECT_TRUE(window->listView(1)->isHidden());

  window->resize(1000, 420);
  window->show();
  std::vector<std::string> pictures;
  auto opener = registerProductPicturesOpener(
      [&](BaseDataWindow&, const ProductRow& p) { pictures.push_back(p.name); });
  {
    QMenu menu;
    view->fillMenu(menu, *window);
    EXPECT_EQ(menu.title(), QStringLiteral("管理员菜单"));
    QAction* price = menuItem(menu, QStringLiteral("进价"));
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->text(), QStringLiteral("显示进价"));
    EXPECT_TRUE(price->isEnabled());
  }
  menuOnRow(*window, 2, 1, QStringLiteral("进价"));
  EXPECT_EQ(list.columnWidth(ProductAdmin::kPurchasePriceColumn), 50);
  EXPECT_EQ(app_->settings().readSetting("set", "hide"), "假");
  {
    QMenu menu;
    view->fillMenu(menu, *window);
    EXPECT_EQ(menuItem(menu, QStringLiteral("进价"))->text(), QStringLiteral("隐藏进价"));
  }
  menuOnRow(*window, 2, 2, QStringLiteral("添加图片"));
  EXPECT_EQ(pictures, (std::vector<std::string>{"酸奶"}));
  ASSERT_TRUE(view->currentProduct());
  EXPECT_EQ(view->currentProduct()->name, "酸奶");
  saveShot(*window, "base_data_view4_products");

  search(*window, QStringLiteral("酸"));
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.cell(1, 1), "酸奶");

  // Only the account holder may switch the column.
  auto boss = context("站长");
  boss->productCache().replace(*app_->productCache().snapshot());
  boss->baseDataOpening() = BaseDataOpening{BaseDataKind::Products, false, "", ""};
  BaseDataWindow other(*boss);
  ASSERT_TRUE(other.prepare());
  other.show();
  QMenu menu;
  other.view()->fillMenu(menu, other);
  EXPECT_FALSE(menuItem(menu, QStringLiteral("进价"))->isEnabled());
  uiinput::clickTool(other.findChild<QAction*>(QStringLiteral("添加")));
  EXPECT_NE(dynamic_cast<ProductView*>(other.view())->editWindow(), nullptr);
}

TEST_F(PeopleWindowsTest, OpeningTheProductViewWithSyncOnDownloadsTheProducts) {
  addProduct("鲜牛奶");
  // Opened from "商品录入": nothing has opened the retail database yet.
  ASSERT_FALSE(app_->retail().isOpen());
  app_->settings().writeSetting("jmpz", "tb", "真");
  prompts_.answer(FakePrompts::Button::Ok);
  auto window = baseData(BaseDataKind::Products);
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel),
            (std::vector<std::string>{BaseDataWindow::kSyncQuestion}));
  const auto goods = GoodsCatalog(app_->retail(), prompts_).all();
  ASSERT_EQ(goods.size(), 1u);
  EXPECT_EQ(goods[0].name, "鲜牛奶");
  ASSERT_EQ(window->list(1).dataRowCount(), 1);  // the hidden goods list, reloaded
  EXPECT_EQ(window->list(1).cell(1, 1), "鲜牛奶");

  // In step now: the next opening asks nothing.
  window.reset();
  prompts_.clear();
  window = baseData(BaseDataKind::Products);
  EXPECT_TRUE(prompts_.texts(FakePrompts::Kind::OkCancel).empty());
}

}  // namespace
