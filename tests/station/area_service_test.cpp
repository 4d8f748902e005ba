// The area service and the delivery-area window's lists against the real
// station-cloud: the levels down to towns, how an answer is read (the JSON
// parser resolves the escapes, ids must be digits), failures told apart from
// an empty level, and choosing at one level resetting the ones below.
#include "station/area_service.h"

#include <gtest/gtest.h>

#include "data/clock.h"
#include "data/http_access.h"
#include "support/cloud_env.h"

namespace {

std::vector<std::string> names(const std::vector<AreaEntry>& entries) {
  std::vector<std::string> out;
  for (const AreaEntry& e : entries) out.push_back(e.name);
  return out;
}

const AreaEntry* byName(const std::vector<AreaEntry>& entries, const std::string& name) {
  for (const AreaEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

class AreaServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { REQUIRE_CLOUD(); }
  HttpAccess http_;
  FakeClock clock_{LocalDateTime{2024, 6, 1, 9, 30, 5, 7}};
  AreaService service_{http_, cloudDeployment().areaBase, clock_};
};

TEST(AreaAnswers, TheWrapperGoesAndTheParserResolvesTheEscapes) {
  struct Case {
    const char* body;
    std::vector<AreaEntry> entries;  // empty with ok false: refused
    bool ok;
  };
  const Case cases[] = {
      {R"(([{"id":1101,"name":"\u5e02\u8f96\u533a"}]))", {{"1101", "市辖区"}}, true},
      {R"(([{"id":"72","name":"\u671d\u9633\u533a"},{"id":2800,"name":"海淀区"}]))",
       {{"72", "朝阳区"}, {"2800", "海淀区"}},
       true},
      // An escaped quote stays inside its name.
      {R"(([{"id":5,"name":"\u0022\u4e1c\u0022 \"A\""}]))", {{"5", "\"东\" \"A\""}}, true},
      {"([])", {}, true},
      {" \r\n([])\n", {}, true},
      {R"([{"id":1,"name":"x"}])", {}, false},  // no wrapper: "{...}" is no list
      {R"(([{"id":"1 or 1","name":"x"}]))", {}, false},
      {R"(([{"id":-3,"name":"x"}]))", {}, false},
      {R"(([{"id":1.5,"name":"x"}]))", {}, false},
      {R"(([{"id":7,"name":""}]))", {}, false},
      {R"(([{"id":7}]))", {}, false},
      {R"(({"id":7,"name":"x"}))", {}, false},
      {"(<html>502</html>)", {}, false},
      {"", {}, false},
  };
  for (const Case& c : cases) {
    const auto got = AreaService::readAnswer(c.body);
    EXPECT_EQ(got.has_value(), c.ok) << c.body;
    if (got && c.ok) {
      EXPECT_EQ(*got, c.entries) << c.body;
    }
  }
}

TEST(AreaAnswers, TheTimeStampIsSecondsAndThreeDigitsOfMilliseconds) {
  const LocalDateTime t{2019, 9, 1, 8, 0, 0, 7};
  EXPECT_EQ(AreaService::timeStamp(t), "1567296000007");
  EXPECT_EQ(AreaService::timeStamp(t).size(), 13u);
}

TEST_F(AreaServiceTest, EveryLevelDownToTownsComesFromTheService) {
  ASSERT_EQ(AreaService::provinces().size(), 34u);
  EXPECT_EQ(AreaService::provinces().front(), (AreaEntry{"1", "北京"}));
  EXPECT_EQ(AreaService::provinces().back(), (AreaEntry{"52993", "港澳"}));

  const auto cities = service_.children("12");  // 江苏
  ASSERT_TRUE(cities);
  const AreaEntry* wuxi = byName(*cities, "无锡市");
  ASSERT_NE(wuxi, nullptr);
  EXPECT_EQ(wuxi->id, "3202");
  const auto counties = service_.children(wuxi->id);
  ASSERT_TRUE(counties);
  const AreaEntry* liangxi = byName(*counties, "梁溪区");
  ASSERT_NE(liangxi, nullptr);
  const auto towns = service_.children(liangxi->id);
  ASSERT_TRUE(towns);
  EXPECT_NE(byName(*towns, "崇安寺街道"), nullptr);
  EXPECT_EQ((*towns)[0].id.size(), 9u);
  // Below a town there is nothing: an empty level, not a failure.
  const auto below = service_.children((*towns)[0].id);
  ASSERT_TRUE(below);
  EXPECT_TRUE(below->empty());

  const auto hkmo = service_.children("52993");
  ASSERT_TRUE(hkmo);
  EXPECT_EQ(names(*hkmo), (std::vector<std::string>{"香港特别行政区", "澳门特别行政区"}));
  const auto islands = service_.children("84");
  ASSERT_TRUE(islands);
  EXPECT_TRUE(islands->empty());
}

TEST_F(AreaServiceTest, AFailedRequestIsNoList) {
  EXPECT_FALSE(service_.children("1 or 1"));
  EXPECT_FALSE(service_.children(""));
  AreaService gone(http_, "http://127.0.0.1:1", clock_);
  EXPECT_FALSE(gone.children("1"));
}

TEST_F(AreaServiceTest, ChoosingALevelEmptiesTheLevelsBelowAndComposesTheAddress) {
  AreaPicker picker(service_);
  EXPECT_EQ(picker.entries(0).size(), 34u);
  EXPECT_EQ(picker.label(0), "省级ID：");
  EXPECT_TRUE(picker.empty(""));
  EXPECT_FALSE(picker.empty("人民路1号"));

  ASSERT_TRUE(picker.choose(0, 0));  // 北京
  EXPECT_EQ(picker.label(0), "省级ID：1");
  ASSERT_EQ(names(picker.entries(1)), std::vector<std::string>{"市辖区"});
  ASSERT_TRUE(picker.choose(1, 0));
  EXPECT_EQ(picker.label(1), "市级ID：1101");
  ASSERT_FALSE(picker.entries(2).empty());
  EXPECT_EQ(picker.entries(2)[0].name, "东城区");
  ASSERT_TRUE(picker.choose(2, 0));
  ASSERT_TRUE(picker.choose(3, 0));
  EXPECT_EQ(picker.label(3), "乡镇ID：110101001");
  EXPECT_EQ(picker.address("景山前街4号"), "北京市辖区东城区东华门街道景山前街4号");

  // Another province: the lower lists and labels start again.
  ASSERT_TRUE(picker.choose(0, 1));  // 上海
  EXPECT_EQ(picker.label(0), "省级ID：2");
  EXPECT_EQ(picker.label(1), "市级ID：");
  EXPECT_EQ(picker.label(2), "县级ID：");
  EXPECT_EQ(picker.label(3), "乡镇ID：");
  EXPECT_EQ(picker.chosen(1), -1);
  EXPECT_TRUE(picker.entries(2).empty());
  EXPECT_TRUE(picker.entries(3).empty());
  EXPECT_EQ(picker.address(""), "上海");

  // A level whose fetch failed stays empty and says so.
  AreaService gone(http_, "http://127.0.0.1:1", clock_);
  AreaPicker cut(gone);
  EXPECT_FALSE(cut.choose(0, 3));
  EXPECT_TRUE(cut.entries(1).empty());
  EXPECT_EQ(cut.label(0), "省级ID：4");
}

}  // namespace
