// Staff management against the real station-cloud: the password digests on
// add and modify, texts stored as typed, ids that must be numbers, the
// permission, delete and password reset, the batch generation of delivery
// staff, the matching with mall accounts and the two batch tools.
#include "people/staff_admin.h"

#include <algorithm>
#include <set>

#include "data/http_access.h"
#include "data/text.h"
#include "data/text_grid.h"
#include "mall/mall_client.h"
#include "people/staff_batch.h"
#include "people/staff_names.h"
#include "products/product_admin.h"
#include "station/cache_loaders.h"
#include "support/local_http_server.h"
#include "support/relay_proxy.h"
#include "support/station_fixture.h"

namespace {

using stationtest::StationTest;

std::string md5Gbk(const std::string& s) { return text::md5Hex(text::toGbk(s)); }

class StaffAdminTest : public StationTest {
 protected:
  // Adds a staff member through the edit window's logic; returns the new id.
  std::string addStaff(StaffForm form) {
    StaffAdmin admin(*app_);
    EXPECT_EQ(admin.add(form), StaffAdmin::Outcome::Done);
    EXPECT_TRUE(isDigits(form.id)) << form.id;
    return form.id;
  }
  StaffForm person(const std::string& name, const std::string& password = "pw") {
    StaffForm f;
    f.name = name;
    f.post = "配送员";
    f.pay = "12";
    f.tel = "13800000000";
    f.address = "城东";
    f.cer = "320100";
    f.password = password;
    f.vip = "2";
    f.mallId = "0";
    return f;
  }
  std::string storedPass(const std::string& id) {
    auto r = rows("staff", "`pass`", 1, " and `id`=" + id);
    return r.size() == 1 ? r[0][0] : "(missing)";
  }
  std::optional<StaffRow> cached(const std::string& id) {
    for (const StaffRow& s : *app_->staffCache().snapshot())
      if (s.id == id) return s;
    return std::nullopt;
  }
};

TEST_F(StaffAdminTest, AddDigestsThePasswordAsSignInWillCheckIt) {
  struct Case {
    std::string typed;
    std::string digestOf;
  } cases[] = {
      {"", ""},  // an empty password is the digest of the empty text
      {"abc123", "abc123"},
      {" pw1 ", "pw1"},  // sign-in trims what is typed, so the digest is of the trimmed text
      {"密码", "密码"},  // digested as GBK bytes, as staff sign-in checks it
  };
  for (const Case& c : cases) {
    const std::string id = addStaff(person("甲" + c.typed, c.typed));
    EXPECT_EQ(storedPass(id), md5Gbk(c.digestOf)) << "typed [" << c.typed << "]";
  }
  EXPECT_EQ(md5Gbk(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(text::md5Hex(text::toGbk("密码")), text::md5Hex("\xC3\xDC\xC2\xEB"));
}

TEST_F(StaffAdminTest, AddStoresTheFormForTheOwnStationAndReloadsTheCache) {
  StaffForm f = person("O'Brien \\ \"老\"\n第二行");
  f.pay = "";  // an empty balance is stored as 0
  f.address = "路'口\\";
  const std::string id = addStaff(f);
  auto stored = rows("staff",
                     "`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, `vip`, "
                     "`shop_staff_id`, `milkuser`",
                     10);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0],
            (std::vector<std::string>{id, "O'Brien \\ \"老\"\n第二行", "配送员", "0", "13800000000",
                                      "路'口\\", "320100", "2", "0", user_}));
  ASSERT_TRUE(cached(id));
  EXPECT_EQ(cached(id)->name, "O'Brien \\ \"老\"\n第二行");
  EXPECT_TRUE(prompts_.messages().empty());

  // The same texts survive a modify.
  StaffAdmin admin(*app_);
  StaffForm again = StaffAdmin::formFor(cached(id), true);
  again.name = "back\\slash '引号' \r\n尾";
  ASSERT_EQ(admin.modify(again, cached(id)), StaffAdmin::Outcome::Done);
  EXPECT_EQ(cached(id)->name, "back\\slash '引号' \r\n尾");
}

// The relay stops answering right after the insert: the row is stored, its
// id can't be read, and that is said instead of an empty id passing for one.
TEST_F(StaffAdminTest, AnIdThatCouldNotBeReadAfterTheAddIsSaid) {
  RelayProxy relay(cloudDeployment());
  const Deployment d = relay.deployment();
  auto app = context("超级管理员", &d);

  relay.passOnly(1);  // the insert
  StaffForm staff = person("无工号");
  EXPECT_EQ(StaffAdmin(*app).add(staff), StaffAdmin::Outcome::Done);
  EXPECT_EQ(staff.id, "");
  ProductForm product;
  product.name = "无编号奶";
  product.unit = "瓶";
  product.sales = "3";
  relay.passOnly(1);
  EXPECT_EQ(ProductAdmin(*app).add(product), ProductAdmin::Outcome::Done);
  EXPECT_EQ(product.id, "");
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{
                "员工已添加，但没有读到它的工号（网络或服务器错误），请在列表中查看",
                "产品已添加，但没有读到它的编号（网络或服务器错误），请在列表中查看"}));
  EXPECT_EQ(rows("staff", "`name`", 1), (std::vector<std::vector<std::string>>{{"无工号"}}));
  EXPECT_EQ(rows("product", "`name`", 1), (std::vector<std::vector<std::string>>{{"无编号奶"}}));
}

TEST_F(StaffAdminTest, ModifyKeepsAnUntouchedDigestAndDigestsTrimmedText) {
  const std::string id = addStaff(person("乙", "abc"));
  const std::string original = md5Gbk("abc");
  struct Case {
    std::string field;  // "=stored" stands for the mask left in the field
    std::string expected;
  } cases[] = {
      {"=stored", original},     // untouched: the digest stays
      {"abc", original},         // the same password again: the same digest
      {" new ", md5Gbk("new")},  // blanks at both ends do not count on modify
      {"", md5Gbk("")},
  };
  StaffAdmin admin(*app_);
  for (const Case& c : cases) {
    const auto selected = cached(id);
    ASSERT_TRUE(selected);
    StaffForm f = StaffAdmin::formFor(selected, true);
    // The digest never reaches the window: it shows the mask.
    EXPECT_EQ(f.password, StaffAdmin::kPasswordMask);
    EXPECT_EQ(StaffAdmin::listRow(*selected)[7], StaffAdmin::kPasswordMask);
    if (c.field != "=stored") f.password = c.field;
    ASSERT_EQ(admin.modify(f, selected), StaffAdmin::Outcome::Done);
    EXPECT_EQ(storedPass(id), c.expected) << "field [" << c.field << "]";
    // Put the original back for the next case.
    f.password = "abc";
    ASSERT_EQ(admin.modify(f, cached(id)), StaffAdmin::Outcome::Done);
  }
  // Add mode starts from an empty form, whatever row is selected.
  EXPECT_EQ(StaffAdmin::formFor(cached(id), false).id, "");
  EXPECT_EQ(StaffAdmin::formFor(cached(id), false).name, "");
}

TEST_F(StaffAdminTest, IdsThatAreNotNumbersNeverReachTheRelay) {
  const std::string id = addStaff(person("丙"));
  addStaff(person("丁"));
  LocalHttpServer relay;
  ASSERT_TRUE(relay.start());
  Deployment d = cloudDeployment();
  d.relayBase = relay.url();
  auto offline = context("超级管理员", &d);
  StaffAdmin admin(*offline);

  StaffRow fake = *cached(id);
  for (const std::string bad : {"12a", "0 OR 1=1", "", "1;", "-1"}) {
    StaffForm f = StaffAdmin::formFor(fake, true);
    f.id = bad;
    f.name = "改了";
    EXPECT_EQ(admin.modify(f, fake), StaffAdmin::Outcome::Refused) << bad;
    fake.id = bad;
    EXPECT_EQ(admin.remove(fake), StaffAdmin::Outcome::Refused) << bad;
    EXPECT_EQ(admin.resetPassword(fake), StaffAdmin::Outcome::Refused) << bad;
  }
  EXPECT_TRUE(relay.requests().empty());

  // Over the real relay the same refusal leaves every row as it was.
  StaffAdmin real(*app_);
  StaffForm f = StaffAdmin::formFor(cached(id), true);
  // Were it let through, it would rename every staff member of this station.
  f.id = id + " OR `milkuser`=" + sqlQuote(user_);
  f.name = "全改";
  EXPECT_EQ(real.modify(f, cached(id)), StaffAdmin::Outcome::Refused);
  auto names = rows("staff", "`name`", 1);
  EXPECT_EQ(names, (std::vector<std::vector<std::string>>{{"丙"}, {"丁"}}));
}

TEST_F(StaffAdminTest, OnlyTheThreeManagingRolesMayChangeStaff) {
  for (const std::string role : {"超级管理员", "站长", "管理员"})
    EXPECT_TRUE(StaffAdmin::mayManage(role)) << role;
  for (const std::string role : {"会计", "订单录入员", "配送员", "", "管理", "超级管理员站长"})
    EXPECT_FALSE(StaffAdmin::mayManage(role)) << role;

  const std::string id = addStaff(person("戊"));
  auto clerk = context("会计");
  loadStaffCache(clerk->relay(), user_, clerk->staffCache());
  StaffAdmin admin(*clerk);
  StaffForm f = person("己");
  prompts_.clear();
  EXPECT_EQ(admin.add(f), StaffAdmin::Outcome::Refused);
  EXPECT_EQ(admin.modify(StaffAdmin::formFor(cached(id), true), cached(id)),
            StaffAdmin::Outcome::Refused);
  EXPECT_EQ(admin.remove(cached(id)), StaffAdmin::Outcome::Refused);
  ASSERT_EQ(prompts_.shown().size(), 3u);
  for (const auto& shown : prompts_.shown()) {
    EXPECT_EQ(shown.text, "您的权限不够，请联系管理员");
    EXPECT_EQ(shown.caption, "警告");
    EXPECT_EQ(shown.icon, Prompts::Icon::Warning);
  }
  EXPECT_EQ(rows("staff", "`name`", 1), (std::vector<std::vector<std::string>>{{"戊"}}));
}

TEST(StaffPosts, OnlyTheFiveStaffPostsAndOnlyTheHolderAndMasterAppointManagers) {
  for (const std::string post : {"配送员", "管理员", "站长", "会计", "订单录入员"}) {
    EXPECT_TRUE(StaffAdmin::isStaffPost(post)) << post;
  }
  StaffForm f;
  f.name = "某人";
  for (const std::string post : {"超级管理员", "超级管理员站长", " 站长", "站长 ", "经理", ""}) {
    EXPECT_FALSE(StaffAdmin::isStaffPost(post)) << post;
    f.post = post;
    EXPECT_TRUE(StaffAdmin::formFault(f)) << post;
  }
  f.post = "超级管理员";
  EXPECT_EQ(StaffAdmin::formFault(f), StaffAdmin::kPostFault);

  struct Case {
    const char* stored;  // "" on add
    const char* wanted;
    bool byAdmin;  // 管理员 (and any role below) may do it
  } cases[] = {
      {"", "配送员", true},      {"", "会计", true},          {"", "订单录入员", true},
      {"", "站长", false},       {"", "管理员", false},       {"配送员", "管理员", false},
      {"会计", "站长", false},   {"管理员", "配送员", false}, {"站长", "会计", false},
      {"管理员", "站长", false}, {"站长", "站长", true},      {"管理员", "管理员", true},
      {"配送员", "会计", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " -> " + c.wanted);
    for (const std::string role : {"超级管理员", "站长"})
      EXPECT_FALSE(StaffAdmin::postChangeFault(role, c.stored, c.wanted)) << role;
    for (const std::string role : {"管理员", "会计", "订单录入员", "配送员", ""})
      EXPECT_EQ(!StaffAdmin::postChangeFault(role, c.stored, c.wanted), c.byAdmin) << role;
  }
}

TEST_F(StaffAdminTest, AnAdministratorCanNeitherRaiseNorDemoteTheStationsManagers) {
  StaffForm master = person("站长甲");
  master.post = "站长";
  const std::string masterId = addStaff(master);
  const std::string courierId = addStaff(person("配送乙"));
  auto admin = context("管理员");
  loadStaffCache(admin->relay(), user_, admin->staffCache());
  StaffAdmin byAdmin(*admin);
  prompts_.clear();

  // Not as a new member, not over an existing one, not as 超级管理员 at all.
  StaffForm raised = person("新管理员");
  raised.post = "管理员";
  EXPECT_EQ(byAdmin.add(raised), StaffAdmin::Outcome::Refused);
  StaffForm f = StaffAdmin::formFor(cached(courierId), true);
  f.post = "站长";
  EXPECT_EQ(byAdmin.modify(f, cached(courierId)), StaffAdmin::Outcome::Refused);
  f.post = "超级管理员";
  EXPECT_EQ(byAdmin.modify(f, cached(courierId)), StaffAdmin::Outcome::Refused);
  // The form's id decides, not the selected row: the master is not demoted
  // through a selection of somebody else.
  StaffForm demoted = StaffAdmin::formFor(cached(masterId), true);
  demoted.post = "配送员";
  EXPECT_EQ(byAdmin.modify(demoted, cached(courierId)), StaffAdmin::Outcome::Refused);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{StaffAdmin::kAppointFault, StaffAdmin::kAppointFault,
                                      StaffAdmin::kPostFault, StaffAdmin::kAppointFault}));
  EXPECT_EQ(rows("staff", "`id`, `post`", 2),
            (std::vector<std::vector<std::string>>{{masterId, "站长"}, {courierId, "配送员"}}));

  // The master's phone may still be changed while the post stays; a
  // courier becomes an accountant.
  StaffForm phone = StaffAdmin::formFor(cached(masterId), true);
  phone.tel = "13722223333";
  EXPECT_EQ(byAdmin.modify(phone, cached(masterId)), StaffAdmin::Outcome::Done);
  f = StaffAdmin::formFor(cached(courierId), true);
  f.post = "会计";
  EXPECT_EQ(byAdmin.modify(f, cached(courierId)), StaffAdmin::Outcome::Done);

  // The master appoints an administrator.
  auto byMaster = context("站长");
  EXPECT_EQ(StaffAdmin(*byMaster).add(raised), StaffAdmin::Outcome::Done);
  EXPECT_EQ(rows("staff", "`name`, `post`, `tel`", 3),
            (std::vector<std::vector<std::string>>{{"站长甲", "站长", "13722223333"},
                                                   {"配送乙", "会计", "13800000000"},
                                                   {"新管理员", "管理员", "13800000000"}}));
}

TEST_F(StaffAdminTest, DeleteAndPasswordResetNeedASelectionAndSayWhatHappened) {
  // The initial password is the deployment's, never one written in the code.
  Deployment d = cloudDeployment();
  d.initialStaffPassword = "551234";
  app_ = context("站长", &d);
  const std::string id = addStaff(person("庚", "mine"));
  StaffAdmin admin(*app_);
  prompts_.clear();

  EXPECT_EQ(admin.resetPassword(std::nullopt), StaffAdmin::Outcome::Refused);
  EXPECT_EQ(admin.remove(std::nullopt), StaffAdmin::Outcome::Refused);
  EXPECT_EQ(admin.resetPassword(cached(id)), StaffAdmin::Outcome::Done);
  EXPECT_EQ(storedPass(id), md5Gbk("551234"));
  EXPECT_EQ(cached(id)->pass, md5Gbk("551234"));
  // The last staff member goes: the cache is empty afterwards.
  EXPECT_EQ(admin.remove(cached(id)), StaffAdmin::Outcome::Done);
  EXPECT_TRUE(rows("staff", "`id`", 1).empty());
  EXPECT_EQ(app_->staffCache().size(), 0u);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"请在列表框中选择要恢复密码的员工",
                                                           "请在列表中选择要删除的项目",
                                                           "已恢复原始密码：551234", "成功删除"}));
  // The delete asked first, naming the person.
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel),
            (std::vector<std::string>{"确定要删除员工【庚】吗？"}));
}

TEST(StaffGeneration, CountIsDigitsUpToThreeHundred) {
  struct Case {
    const char* answer;
    std::optional<int> count;
  } cases[] = {{"0", 0},
               {"1", 1},
               {"300", 300},
               {"007", 7},
               {"0300", 300},
               {"301", std::nullopt},
               {"12a", std::nullopt},
               {"", std::nullopt},
               {" 5", std::nullopt},
               {"-1", std::nullopt},
               {"99999999999999999999", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(StaffAdmin::generationCount(c.answer), c.count) << c.answer;
}

TEST_F(StaffAdminTest, WrongAnswersToTheGenerationQuestionGenerateNothing) {
  StaffAdmin admin(*app_);
  for (const std::string answer : {"301", "12a", ""}) {
    prompts_.clear();
    prompts_.answerText(answer);
    EXPECT_EQ(admin.offerGeneration(), 0);
    EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"数字有误！"})) << answer;
  }
  prompts_.clear();
  prompts_.answerCancel();
  EXPECT_EQ(admin.offerGeneration(), 0);
  prompts_.answerText("0");
  EXPECT_EQ(admin.offerGeneration(), 0);
  EXPECT_TRUE(prompts_.messages().empty());
  EXPECT_TRUE(rows("staff", "`id`", 1).empty());
}

// An empty cache is not yet an empty station: a load that failed leaves it
// empty too. Generation is offered only when the cloud says there is nobody.
TEST_F(StaffAdminTest, GenerationIsOfferedOnlyWhenTheStationReallyHasNoStaff) {
  Deployment unreachable = cloudDeployment();
  unreachable.relayBase = "http://127.0.0.1:1";
  auto offline = context("超级管理员", &unreachable);
  prompts_.clear();
  EXPECT_EQ(StaffAdmin(*offline).offerGeneration(), 0);
  EXPECT_TRUE(prompts_.shown().empty());

  addStaff(person("已有"));
  app_->staffCache().replace({});  // as after a start-up load that failed
  prompts_.clear();
  EXPECT_EQ(StaffAdmin(*app_).offerGeneration(), 0);
  EXPECT_TRUE(prompts_.shown().empty());
  EXPECT_EQ(app_->staffCache().size(), 1u);  // and now it is loaded
  EXPECT_EQ(rows("staff", "`id`", 1).size(), 1u);
}

TEST_F(StaffAdminTest, ThreeHundredDeliveryStaffAreGeneratedForAnEmptyStation) {
  StaffAdmin admin(*app_);
  prompts_.answerText("300");
  EXPECT_EQ(admin.offerGeneration(), 300);
  const auto asked = prompts_.shown().front();
  EXPECT_EQ(asked.kind, FakePrompts::Kind::Input);
  EXPECT_EQ(asked.text, "是否批量生成配送员？最大支持批量生成300人");
  EXPECT_EQ(asked.caption, "还没有员工");
  EXPECT_EQ(asked.initial, "0");
  ASSERT_EQ(prompts_.messages().size(), 1u);
  EXPECT_EQ(prompts_.messages()[0].rfind("自动生成300个配送员，初始密码860297", 0), 0u)
      << prompts_.messages()[0];

  const std::string place =
      cloudConfig().ipRegion + cloudConfig().ipCity + " " + cloudConfig().ipIsp;
  auto stored = rows("staff", "`name`, `post`, `pay`, `tel`, `address`, `cer`, `pass`, `vip`", 8);
  ASSERT_EQ(stored.size(), 300u);
  std::set<std::string> names;
  for (const auto& r : stored) {
    names.insert(r[0]);
    EXPECT_EQ(std::vector<std::string>(r.begin() + 1, r.end()),
              (std::vector<std::string>{"配送员", "0", "13900000000", place, "320000000000000000",
                                        md5Gbk("860297"), "1"}));
  }
  std::set<std::string> expected;
  for (int i = 1; i <= 300; ++i) expected.insert("配送员" + std::to_string(i));
  EXPECT_EQ(names, expected);
  // They have no mall id yet: the cache keeps an empty entry for each.
  EXPECT_EQ(app_->staffCache().size(), 300u);

  // With staff in the cache nothing is asked.
  prompts_.clear();
  EXPECT_EQ(admin.offerGeneration(), 0);
  EXPECT_TRUE(prompts_.shown().empty());
}

// The generation shows its progress and may be stopped: the members stored
// so far stay, and the message counts them.
TEST_F(StaffAdminTest, AStoppedGenerationKeepsAndCountsWhatItStored) {
  ProgressCounter& progress = app_->progress();
  std::vector<std::string> seen;
  progress.setWatcher([&](ProgressCounter::Event) {
    if (progress.running()) seen.push_back(progress.what());
    if (progress.done() == 3) progress.requestStop();
  });
  prompts_.answerText("10");
  EXPECT_EQ(StaffAdmin(*app_).offerGeneration(), 3);
  ASSERT_EQ(prompts_.messages().size(), 1u);
  EXPECT_EQ(
      prompts_.messages()[0].rfind("自动生成3个配送员（已停止，其余7个没有生成），初始密码", 0), 0u)
      << prompts_.messages()[0];
  EXPECT_EQ(rows("staff", "`name`", 1),
            (std::vector<std::vector<std::string>>{{"配送员1"}, {"配送员2"}, {"配送员3"}}));
  EXPECT_FALSE(progress.running());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "正在生成配送员");
  EXPECT_EQ(seen.back(), "正在生成配送员：配送员4");
}

TEST_F(StaffAdminTest, TheListShowsEmptyEntriesAsEmptyRowsAndFindsAnExactId) {
  StaffRow a{"12", "张三", "配送员", "0", "1", "城东", "c", "d", "1", "7"};
  StaffRow b{"123", "李四", "站长", "0", "2", "城西", "c", "d", "2", "8"};
  app_->staffCache().replace({a, StaffRow{}, b});
  StaffAdmin admin(*app_);
  TextGrid list(StaffAdmin::columns());
  admin.fillList(list);
  ASSERT_EQ(list.dataRowCount(), 3);
  EXPECT_EQ(list.row(1), StaffAdmin::listRow(a));
  EXPECT_EQ(list.row(2), std::vector<std::string>(10));
  // The password digest ("d") is shown masked.
  EXPECT_EQ(list.row(3), (std::vector<std::string>{"123", "李四", "站长", "0", "2", "城西", "c",
                                                   "******", "2", "8"}));
  // "查找": the exact id, a part of the name, a part of the phone.
  admin.fillList(list, "12");
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.cell(1, 1), "张三");
  admin.fillList(list, "李");
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.cell(1, 0), "123");
  admin.fillList(list, "2");  // 李四's phone
  ASSERT_EQ(list.dataRowCount(), 1);
  EXPECT_EQ(list.cell(1, 1), "李四");
  admin.fillList(list, "9");
  EXPECT_EQ(list.dataRowCount(), 0);
  list.setCurrent(-1, -1);
  EXPECT_FALSE(StaffAdmin::selectedRow(list));
}

TEST_F(StaffAdminTest, MallIdsAreMatchedByPhoneNumber) {
  openShopAndSignIn();
  std::vector<std::string> mobiles;
  for (int i = 0; i < 5; ++i) mobiles.push_back(stationtest::uniqueMobile());
  // The shop has three of the five numbers; another shop has the fifth,
  // which is none of this station's business.
  for (int i : {0, 2, 3, 4}) {
    const std::string ours = app_->mall().shopId();
    const std::string shop = i == 4 ? std::to_string(std::stoi(ours) + 1) : ours;
    ASSERT_EQ(stationtest::adminPost("/admin/mall/member", {{"username", mobiles[i]},
                                                            {"nickname", "员工" + mobiles[i]},
                                                            {"milkstation", shop}}),
              200);
  }
  for (int i = 0; i < 5; ++i) {
    StaffForm f = person("员工" + std::to_string(i));
    f.tel = mobiles[i];
    addStaff(f);
  }
  StaffAdmin admin(*app_);
  TextGrid list(StaffAdmin::columns());
  admin.fillList(list);
  ASSERT_EQ(list.dataRowCount(), 5);
  prompts_.clear();
  const auto count = admin.matchMallIds(list);
  EXPECT_EQ(count.matched, 3);
  EXPECT_EQ(count.unmatched, 2);
  EXPECT_EQ(
      prompts_.messages(),
      (std::vector<std::string>{"获取到3个商城ID，未获取商城ID的有2个，请检查员工是否在商城注册，"
                                "然后手动修改！"}));
  MallClient mall(app_->http(), cloudDeployment().mallBase, app_->mall());
  for (const StaffRow& s : *app_->staffCache().snapshot()) {
    const std::string known = mall.lookupStaffMallId(s.tel);
    EXPECT_EQ(s.shop_staff_id, known.empty() ? "0" : known) << s.tel;
  }
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(list.cell(r, 9), StaffAdmin::rowOf(list, r)->shop_staff_id);

  // A mall session that has run out answers its sign-in page, which is no id.
  ASSERT_EQ(stationtest::adminPost("/admin/mall/expire", {{"username", user_}}), 200);
  EXPECT_EQ(admin.lookupMallId(mobiles[0]), "");
}

TEST_F(StaffAdminTest, BatchRenameGivesEveryoneASurnameAndTwoCharacters) {
  const auto& surnames = staff_names::surnames();
  ASSERT_EQ(surnames.size(), 407u);
  EXPECT_EQ(std::vector<std::string>(surnames.begin(), surnames.begin() + 4),
            (std::vector<std::string>{"赵", "钱", "孙", "李"}));
  EXPECT_EQ(surnames.back(), "公");
  EXPECT_EQ(std::set<std::string>(surnames.begin(), surnames.end()).size(), 407u);

  for (int i = 0; i < 4; ++i) addStaff(person("旧名" + std::to_string(i)));
  std::mt19937 rng(20240601);
  EXPECT_EQ(StaffAdmin(*app_).batchRename(rng), 4);
  auto names = rows("staff", "`name`", 1);
  ASSERT_EQ(names.size(), 4u);
  for (const auto& r : names) {
    const std::u32string cps = text::toCodePoints(r[0]);
    ASSERT_EQ(cps.size(), 3u) << r[0];
    EXPECT_TRUE(
        std::count(surnames.begin(), surnames.end(), text::fromCodePoints(cps.substr(0, 1))))
        << r[0];
    for (std::size_t k = 1; k < 3; ++k) {
      const std::string gbk = text::toGbk(text::fromCodePoints(cps.substr(k, 1)));
      ASSERT_EQ(gbk.size(), 2u);
      for (unsigned char byte : gbk) {
        EXPECT_GE(byte, 0xB0);
        EXPECT_LE(byte, 0xDA);
      }
    }
  }
  EXPECT_EQ(app_->staffCache().snapshot()->front().name.size(), 9u);  // reloaded
}

TEST_F(StaffAdminTest, BatchModifyChangesTheDeliveryStaffOnlyWithNumberedPhones) {
  std::vector<std::string> ids;
  for (int i = 0; i < 3; ++i) ids.push_back(addStaff(person("员工" + std::to_string(i))));
  StaffForm master = person("站长甲");
  master.post = "站长";
  master.tel = "13911112222";
  const std::string masterId = addStaff(master);
  // A row saved as the holder's "超级管理员" before posts were checked is
  // delivery staff like any post that is none of the five.
  ASSERT_TRUE(app_->relay().update("hrdb", "staff", "`post`='超级管理员'",
                                   "`id`=" + ids[2] + " and `milkuser`=" + sqlQuote(user_)));
  loadStaffCache(app_->relay(), user_, app_->staffCache());
  prompts_.clear();
  EXPECT_EQ(batchModifyStaff(*app_), 3);
  const std::string address = cloudConfig().ipRegion + cloudConfig().ipCity;
  std::vector<std::vector<std::string>> expected;
  const auto cache = app_->staffCache().snapshot();
  for (std::size_t i = 0; i < cache->size(); ++i) {
    if ((*cache)[i].id == masterId) {
      expected.push_back({masterId, "站长", "13911112222", "城东"});  // as it was
    } else {
      expected.push_back({(*cache)[i].id, "配送员", std::to_string(17080000001LL + i), address});
    }
  }
  EXPECT_EQ(rows("staff", "`id`, `post`, `tel`, `address`", 4), expected);
  EXPECT_EQ(batchRenameStaff(*app_), 4);
  // Each asked first and said what it did.
  EXPECT_EQ(prompts_.texts(FakePrompts::Kind::OkCancel).size(), 2u);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>{"已修改3个配送员", "已给4个员工改名"}));

  // Delivery staff may not run them: told before being asked.
  auto courier = context("配送员");
  prompts_.clear();
  EXPECT_EQ(batchModifyStaff(*courier), 0);
  EXPECT_EQ(batchRenameStaff(*courier), 0);
  EXPECT_EQ(prompts_.messages(), (std::vector<std::string>(2, "权限不够！请联系管理员")));
  EXPECT_TRUE(prompts_.texts(FakePrompts::Kind::OkCancel).empty());
}

TEST(StaffNames, RandomCharactersAreChineseFromTheGbkRange) {
  std::mt19937 rng(7);
  for (int i = 0; i < 2000; ++i) {
    const std::string c = staff_names::randomCharacter(rng);
    const std::string gbk = text::toGbk(c);
    ASSERT_EQ(gbk.size(), 2u) << c;
    EXPECT_EQ(text::fromGbk(gbk), c);
    EXPECT_GE(static_cast<unsigned char>(gbk[0]), 0xB0);
    EXPECT_LE(static_cast<unsigned char>(gbk[1]), 0xDA);
  }
}

// Every change by id carries the station's own condition, and a typed id of
// another station's staff member is reported as not found: nothing of the
// other station changes.
TEST_F(StaffAdminTest, AnotherStationsStaffIsOutOfReach) {
  const std::string other = makeTestAccount();
  // The other station's own relay: this station's cannot even see its rows.
  HttpAccess http;
  RelayClient theirRelay(http, cloudDeployment().relayBase, cloudDeployment().relayKey);
  signRelayIn(theirRelay, other, "secret1");
  ASSERT_TRUE(theirRelay.execute(
      "hrdb",
      "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, "
      "`pass`, `milkuser`, `vip`, `shop_staff_id`) VALUES (NULL, '别站站长', '站长', "
      "'0', '139', '东', '32', 'digest', " +
          sqlQuote(other) + ", '1', ''); "));
  auto theirs = RelayClient::rows(
      theirRelay.query("hrdb", "staff", "`id`", "`milkuser`=" + sqlQuote(other)).text, 1);
  ASSERT_EQ(theirs.size(), 1u);
  const std::string theirId = theirs[0][0];
  const std::string ours = addStaff(person("本站"));
  auto theirRow = [&] {
    return RelayClient::rows(
        theirRelay.query("hrdb", "staff", "`name`, `post`, `pass`, `milkuser`", "`id`=" + theirId)
            .text,
        4);
  };
  const auto before = theirRow();
  ASSERT_EQ(before.size(), 1u);

  StaffAdmin admin(*app_);
  prompts_.clear();
  StaffForm f = StaffAdmin::formFor(cached(ours), true);
  f.id = theirId;  // typed over "工号："
  f.name = "被改了";
  f.password = "new";
  EXPECT_EQ(admin.modify(f, cached(ours)), StaffAdmin::Outcome::Refused);
  StaffRow foreign = *cached(ours);
  foreign.id = theirId;
  EXPECT_EQ(admin.resetPassword(foreign), StaffAdmin::Outcome::Refused);
  EXPECT_EQ(admin.remove(foreign), StaffAdmin::Outcome::Refused);
  EXPECT_EQ(prompts_.messages(),
            (std::vector<std::string>{"本站没有工号为" + theirId + "的员工",
                                      "本站没有工号为" + theirId + "的员工",
                                      "没有找到要删除的项目，请刷新列表后重试"}));
  EXPECT_EQ(theirRow(), before);
  EXPECT_EQ(cached(ours)->name, "本站");
}

}  // namespace
