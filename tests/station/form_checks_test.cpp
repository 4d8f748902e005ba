// The checks of the cloud forms: one table of fields and typed values, and
// the staff and product forms that use them.
#include "station/form_checks.h"

#include <gtest/gtest.h>

#include "people/staff_admin.h"
#include "products/product_admin.h"

namespace {

using K = FieldRule::Kind;

// Each case gives a rule (label, kind, required, limit), a typed value and the expected message,
// which is built from the label. After trimming, money is unsigned digits with at most two
// decimals and a digit on both sides of the point. A phone is digits with an optional leading '+'.
TEST(FormChecks, EachKindOfFieldAndItsMessage) {
  struct Case {
    FieldRule rule;
    std::string value;
    // nullopt means the value is accepted.
    std::optional<std::string> fault;
  } cases[] = {
      {{"品名", K::Text, true, 5}, "鲜牛奶", std::nullopt},
      {{"品名", K::Text, true, 5}, "  ", "品名不能为空"},
      {{"品名", K::Text, true, 5}, "鲜牛奶鲜牛奶", "品名最多 5 个字"},  // characters, not bytes
      {{"品名", K::Text, true, 5}, "abcde", std::nullopt},
      {{"住址", K::Text, false, 5}, "", std::nullopt},
      {{"进价", K::Money, false, 0}, "12", std::nullopt},
      {{"进价", K::Money, false, 0}, "3.5", std::nullopt},
      {{"进价", K::Money, false, 0}, " 0.25 ", std::nullopt},
      {{"进价", K::Money, false, 0}, "0.255", "进价只能是数字，最多两位小数"},
      {{"进价", K::Money, false, 0}, "-1", "进价只能是数字，最多两位小数"},
      {{"进价", K::Money, false, 0}, "1e3", "进价只能是数字，最多两位小数"},
      {{"进价", K::Money, false, 0}, "3.", "进价只能是数字，最多两位小数"},
      {{"进价", K::Money, false, 0}, ".5", "进价只能是数字，最多两位小数"},
      {{"进价", K::Money, false, 0}, "１２", "进价只能是数字，最多两位小数"},  // full-width
      {{"售价", K::Money, true, 0}, "", "售价不能为空"},
      {{"电话", K::Phone, false, 20}, "13912345678", std::nullopt},
      {{"电话", K::Phone, false, 20}, "+8613912345678", std::nullopt},
      {{"电话", K::Phone, false, 20}, "139-1234", "电话只能是数字"},
      {{"电话", K::Phone, false, 20}, "+", "电话只能是数字"},
      {{"入库数量", K::Whole, false, 0}, "120", std::nullopt},
      {{"入库数量", K::Whole, false, 0}, "1.5", "入库数量只能是整数"},
      {{"商城ID", K::Digits, false, 0}, "9a", "商城ID只能是数字"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(checkField(c.rule, c.value), c.fault) << c.rule.label << " [" << c.value << "]";
  }
}

// formFault reports only the first fault in the form's own field order. With pay and telephone
// both wrong the pay message wins, and an empty name comes before both.
TEST(FormChecks, TheStaffAndProductFormsNameTheirFirstFault) {
  StaffForm staff;
  staff.name = "张三";
  staff.post = "配送员";
  EXPECT_EQ(StaffAdmin::formFault(staff), std::nullopt);
  staff.pay = "12.345";
  staff.tel = "abc";
  // The pay field reports under the label 余额.
  EXPECT_EQ(StaffAdmin::formFault(staff), "余额只能是数字，最多两位小数");
  staff.pay = "12.34";
  EXPECT_EQ(StaffAdmin::formFault(staff), "电话只能是数字");
  staff.name.clear();
  EXPECT_EQ(StaffAdmin::formFault(staff), "姓名不能为空");

  ProductForm product;
  // 260 one-byte characters are over the name's limit of 200.
  product.name = std::string(260, 'x');
  // The price is set because the product form requires it, as the last check shows.
  product.sales = "3.5";
  EXPECT_EQ(ProductAdmin::formFault(product), "品名最多 200 个字");
  product.name = "鲜牛奶";
  EXPECT_EQ(ProductAdmin::formFault(product), std::nullopt);
  product.sales.clear();
  EXPECT_EQ(ProductAdmin::formFault(product), "售价不能为空");
}

}  // namespace
