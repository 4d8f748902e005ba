// The area service of station-cloud: the built-in divisions read whole, the
// tree's text refused where it is malformed, and the answer's wrapped,
// ASCII-only form over HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include "area_tree.h"
#include "support/cloud_env.h"

namespace {

TEST(AreaTree, TheBuiltInDataHoldsEveryLevel) {
  // The tree must hold over 45000 areas. Ids nest by prefix, as in 1, then 1101, then 110101, then
  // 110101001. Every id from 1 to 32 has children, while 84 and 999 have none.
  const AreaTree& tree = builtInAreaTree();
  EXPECT_GT(tree.size(), 45000u);
  const auto& beijing = tree.children("1");
  ASSERT_EQ(beijing.size(), 1u);
  EXPECT_EQ(beijing[0].id, "1101");
  EXPECT_EQ(beijing[0].name, "市辖区");
  EXPECT_EQ(tree.children("1101").at(0).id, "110101");
  EXPECT_EQ(tree.children("110101").at(0).id, "110101001");
  EXPECT_EQ(tree.children("110101").at(0).name, "东华门街道");
  for (int id = 1; id <= 32; ++id) EXPECT_FALSE(tree.children(std::to_string(id)).empty()) << id;
  EXPECT_TRUE(tree.children("84").empty());
  EXPECT_TRUE(tree.children("999").empty());
}

TEST(AreaTree, MalformedTextIsRefusedWithItsLine) {
  // Each text must fail with an error that starts with the line named, and must leave the tree
  // empty. The cases are two levels down at once, an id that is not digits, an id with no name,
  // and a repeated id.
  const std::pair<const char*, const char*> bad[] = {
      {"1 北京\n\t\t1101 市辖区\n", "line 2"},  // two levels down at once
      {"1 北京\n\tx1 市辖区\n", "line 2"},
      {"1 北京\n\t1101\n", "line 2"},
      {"1 北京\n\t1101 甲\n\t1101 乙\n", "line 3"},
  };
  for (const auto& [text, where] : bad) {
    AreaTree tree;
    std::string error;
    EXPECT_FALSE(tree.parse(text, &error)) << text;
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_EQ(tree.size(), 0u);
  }
  AreaTree tree;
  // CRLF line ends are accepted. A child's id may be given as just the part after its parent's, so
  // 01 under 1101 becomes 110101. A top-level area with nothing under it has no children.
  ASSERT_TRUE(tree.parse("1 北京\r\n\t1101 市辖区\n\t\t01 东城区\n2 上海\n"));
  EXPECT_EQ(tree.children("1101").at(0).id, "110101");
  EXPECT_TRUE(tree.children("2").empty());
}

TEST(AreaService, AnswersAreWrappedAndAsciiOnly) {
  REQUIRE_CLOUD();
  httplib::Client client(cloudDeployment().areaBase);
  auto res = client.Get("/area/get?fid=1101&callback=&_=1567296000007");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const std::string& body = res->body;
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body.front(), '(');
  EXPECT_EQ(body.back(), ')');
  EXPECT_EQ(body.rfind(R"(([{"id":110101,"name":"\u4e1c\u57ce\u533a"})", 0), 0u) << body;
  for (unsigned char c : body) ASSERT_LT(c, 0x80);

  res = client.Get("/area/get?fid=1&callback=jQuery123&_=1");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"(jQuery123([{"id":1101,"name":"\u5e02\u8f96\u533a"}]))");
  // An id with no children gets an empty array, not an error.
  res = client.Get("/area/get?fid=110101001001&callback=");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "([])");
  // A fid that is not a number, an empty fid, and a callback holding a parenthesis each get status
  // 400.
  for (const char* bad :
       {"/area/get?fid=1%20or%201", "/area/get?fid=", "/area/get?fid=1&callback=a(b"}) {
    res = client.Get(bad);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << bad;
  }
}

}  // namespace
