// The company settings: what may be stored (no value that would move the
// pieces, times that are times of day, start before end), who may store
// them, and a save against the real relay that writes the account's
// `workhours`, updates the session and tells the listeners; a failed save
// changes nothing.
#include "station/company_info.h"

#include "support/station_fixture.h"

namespace {

using stationtest::StationTest;

TEST(CompanyTimes, TimesOfDayAreStoredAsHoursAndMinutesRunTogether) {
  // Hours lose a leading zero but minutes keep two digits, so "0835" stores 835 and "0:05" stores
  // 005. A full-width colon and outer spaces are accepted. Refused are: hours or minutes out of
  // range ("888" has 88 minutes, "2400" has hour 24), too few or too many digits, a one-digit
  // minute, a sign, a full-width digit and seconds.
  const std::pair<const char*, const char*> cases[] = {
      {"835", "835"},    {"1630", "1630"},     {"0835", "835"}, {"8:35", "835"},
      {"08：35", "835"}, {" 2359 ", "2359"},   {"000", "000"},  {"0:05", "005"},
      {"888", nullptr},  {"2400", nullptr},    {"35", nullptr}, {"12345", nullptr},
      {"8:5", nullptr},  {"8.35", nullptr},    {"", nullptr},   {"-835", nullptr},
      {"８35", nullptr}, {"8:35:00", nullptr},
  };
  for (const auto& [typed, stored] : cases) {
    const auto t = CompanyInfo::normaliseTime(typed);
    if (stored) {
      // value_or turns a refusal into a readable mismatch instead of an empty optional.
      EXPECT_EQ(t.value_or("(refused)"), stored) << typed;
    } else {
      // Prints what an unexpected acceptance stored.
      EXPECT_FALSE(t) << typed << " gave " << t.value_or("");
    }
  }
}

TEST(CompanyTimes, ValuesThatWouldMoveThePiecesAreRefused) {
  // A settings set that passes; each case below changes one field of a copy. The field order is
  // start, end, name, telephone, mail, area, as the stored value at the end of the test shows.
  const CompanySettings good{"800", "1730", "城南奶站", "0510-1", "a@b.c", "城南"};
  // A pointer to a member lets one loop change any single field of the copy.
  struct Case {
    std::string CompanySettings::*field;
    const char* value;
    const char* said;  // the start of the message
  };
  // A '|' would add a piece to the stored value, so it is refused in the same way as the quote and
  // the backslash. The start must be strictly earlier, so an end equal to the start (800) is
  // refused too.
  const Case cases[] = {
      {&CompanySettings::name, "", "请填写企业名称"},
      {&CompanySettings::mail, "   ", "请填写企业邮箱"},
      {&CompanySettings::tel, "0510|1", "电话中不能有"},
      {&CompanySettings::area, "城\"南", "配送区域中不能有"},
      {&CompanySettings::name, "A\\B", "企业名称中不能有"},
      {&CompanySettings::start, "888", "起始时间不对"},
      {&CompanySettings::end, "17:60", "结束时间不对"},
      {&CompanySettings::end, "800", "起始时间必须早于结束时间"},
      {&CompanySettings::start, "18:00", "起始时间必须早于结束时间"},
  };
  for (const Case& c : cases) {
    CompanySettings s = good;
    s.*c.field = c.value;
    const std::string why = CompanyInfo::check(s);
    // rfind at position 0 only checks that the message starts with the expected text, so the
    // message may go on after it.
    EXPECT_EQ(why.rfind(c.said, 0), 0u) << c.value << ": " << why;
  }
  // Outer spaces are trimmed and "8:00" is normalised before the value is built. The built value
  // starts with an empty piece and ends with three empty ones.
  CompanySettings s{" 8:00", "1730 ", " 城南奶站 ", "0510-1", "a@b.c", "城南"};
  EXPECT_EQ(CompanyInfo::check(s), "");
  EXPECT_EQ(CompanyInfo::workhoursValue(s), "|800|1730|城南奶站|0510-1|a@b.c|城南|||");
}

class CompanyInfoTest : public StationTest {
 protected:
  // Reads the account's row back from the relay. Anything but exactly one row gives "(missing)",
  // which no expectation matches.
  std::string storedWorkhours() {
    auto r = RelayClient::rows(
        app_->relay().query("wz", "eruyi_user", "`workhours`", "`uid`=" + uid_).text, 1);
    return r.size() == 1 ? r[0][0] : "(missing)";
  }
};

TEST_F(CompanyInfoTest, TheSecondPressStoresTheSettingsAndTheProgramFollows) {
  int told = 0;
  app_->workhoursChanged().listen([&] { ++told; });
  CompanyInfo info(*app_);
  CompanySettings s = CompanyInfo::fromSession(app_->session());
  EXPECT_EQ(s, (CompanySettings{"800", "1700", "城南奶站", "0510-1", "a@b.c", "城南"}));

  // The first press only starts editing; the second one stores.
  EXPECT_EQ(info.press(s), CompanyInfo::Press::StartedEditing);
  EXPECT_TRUE(info.editing());
  s.end = "17:30";
  // Spaces and an apostrophe must reach the relay and come back unchanged.
  s.area = "江苏无锡梁溪区崇安寺街道 O'Brien 路";
  EXPECT_EQ(info.press(s), CompanyInfo::Press::Saved);
  EXPECT_FALSE(info.editing());
  EXPECT_EQ(storedWorkhours(),
            "|800|1730|城南奶站|0510-1|a@b.c|江苏无锡梁溪区崇安寺街道 O'Brien 路|||");
  // Pieces count from 1, with the empty piece before the first '|' as piece 1, so piece 3 is the
  // end time and piece 7 is the area.
  EXPECT_EQ(app_->session().workhoursPiece(3), "1730");
  EXPECT_EQ(app_->session().workhoursPiece(7), "江苏无锡梁溪区崇安寺街道 O'Brien 路");
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(prompts_.messages().empty());
}

TEST_F(CompanyInfoTest, ARefusedOrFailedSaveStaysEditingAndChangesNothing) {
  int told = 0;
  app_->workhoursChanged().listen([&] { ++told; });
  const std::string before = app_->session().workhours;

  CompanyInfo info(*app_);
  CompanySettings s = CompanyInfo::fromSession(app_->session());
  info.press(s);
  s.start = "1800";
  // 1800 is after the stored end 1700. The form stays open so the value can be corrected.
  EXPECT_EQ(info.press(s), CompanyInfo::Press::Refused);
  EXPECT_TRUE(info.editing());
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"起始时间必须早于结束时间"});

  Deployment dead = cloudDeployment();
  // The relay is pointed at port 1 on the loopback address, which the test relies on being
  // unreachable, so the save fails.
  dead.relayBase = "http://127.0.0.1:1";
  // The station master holds the right, so this press fails on the network and not on the role.
  auto offline = context("站长", &dead);
  offline->workhoursChanged().listen([&] { ++told; });
  CompanyInfo cut(*offline);
  CompanySettings t = CompanyInfo::fromSession(offline->session());
  cut.press(t);
  // Drops the refusal message from the first half, so only the failure text is compared.
  prompts_.clear();
  EXPECT_EQ(cut.press(t), CompanyInfo::Press::Failed);
  EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"保存失败"});
  EXPECT_TRUE(cut.editing());
  EXPECT_EQ(offline->session().workhours, before);
  // The row still holds the fixture's values, so neither the refused press nor the failed press
  // wrote anything.
  EXPECT_EQ(storedWorkhours(), "|800|1700|城南奶站|0510-1|a@b.c|城南|||");
  // Both listeners share one counter, so zero means neither context was told.
  EXPECT_EQ(told, 0);
}

TEST_F(CompanyInfoTest, OnlyTheHolderAnAdministratorOrTheStationMasterMayChangeThem) {
  // The empty role is refused like every role that lacks the right.
  for (const char* role : {"会计", "订单录入员", "配送员", ""}) {
    auto app = context(role);
    CompanyInfo info(*app);
    CompanySettings s = CompanyInfo::fromSession(app->session());
    prompts_.clear();
    EXPECT_EQ(info.press(s), CompanyInfo::Press::NoRight) << role;
    EXPECT_FALSE(info.editing());
    EXPECT_EQ(prompts_.messages(), std::vector<std::string>{"权限不够！"});
  }
  // No refused press reached the relay.
  EXPECT_EQ(storedWorkhours(), "|800|1700|城南奶站|0510-1|a@b.c|城南|||");
}

}  // namespace
