// Exact money: texts read to whole fen (half up), shown in their shortest
// form, and line amounts and "amount/" quantities rounded once, to the fen.
#include "retail/money.h"

#include <gtest/gtest.h>

#include "data/numbers.h"

namespace {

TEST(Money, TextsReadToWholeHundredthsRoundedHalfUp) {
  struct Case {
    const char* text;
    money::Cents cents;
    bool isNumber;
  } cases[] = {
      {"12345.67", 1234567, true},
      {"0.1", 10, true},
      {"1.005", 101, true},
      {"1.004999", 100, true},
      {"-1.005", -101, true},
      {" 12.5 ", 1250, true},
      {"12abc", 1200, true},
      {".5", 50, true},
      {"5.", 500, true},
      {"2.5E-2", 3, true},
      {"1e3", 100000, true},
      {"0.004", 0, true},
      {"0.005", 1, true},
      {"-", 0, false},
      {"abc", 0, false},
      {"", 0, false},
      {"1,234", 100, true},
      {"00012.30", 1230, true},
      // A scanned barcode reads as the number it spells; one beyond any
      // amount reads as 0 like any text that is not an amount.
      {"6901234567890", 690123456789000, true},
      {"123456789012345678901", 0, true},
  };
  for (const Case& c : cases) {
    bool isNumber = !c.isNumber;
    EXPECT_EQ(money::readCents(c.text, &isNumber), c.cents) << c.text;
    EXPECT_EQ(isNumber, c.isNumber) << c.text;
  }
}

TEST(Money, ShortestAndTwoDecimalForms) {
  struct Case {
    money::Cents cents;
    const char* shortest;
    const char* twoDecimals;
  } cases[] = {{1234567, "12345.67", "12345.67"},
               {1250, "12.5", "12.50"},
               {300, "3", "3.00"},
               {3, "0.03", "0.03"},
               {-50, "-0.5", "-0.50"},
               {0, "0", "0.00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(money::centsText(c.cents), c.shortest);
    EXPECT_EQ(money::centsText2(c.cents), c.twoDecimals);
    EXPECT_EQ(money::readCents(money::centsText(c.cents)), c.cents);
  }
  // What the database holds comes back as the same figure.
  EXPECT_EQ(money::fromReal(money::toReal(1234567)), 1234567);
  EXPECT_EQ(money::fromReal(0.1 + 0.2), 30);
  // A stored number gives the hundredths its 15-digit text reads as, whether
  // or not it has more than two decimals: the text's rounding half up holds.
  for (const double stored : {0.0, -0.0, 3.5, -0.5, 2.675, 1.005, 1.0049999, -2.675, 0.015,
                              123456789.99, 999999999999.99, 1e12 + 0.5, 1e15, 1e-7, 7.0 / 3}) {
    EXPECT_EQ(money::fromReal(stored), money::readCents(num::writeNumber(stored))) << stored;
  }
  for (money::Cents c = -100000; c <= 100000; c += 7) {
    EXPECT_EQ(money::fromReal(money::toReal(c)), c);
  }
}

TEST(Money, LineAmountsAndAmountQuantitiesRoundOnceToTheFen) {
  EXPECT_EQ(money::lineAmount(250, 300), 750);    // 2.5 × 3 = 7.50
  EXPECT_EQ(money::lineAmount(333, 300), 999);    // 3.33 × 3 = 9.99
  EXPECT_EQ(money::lineAmount(150, 333), 500);    // 1.5 × 3.33 = 4.995 → 5.00
  EXPECT_EQ(money::lineAmount(-150, 333), -500);  // half away from zero
  EXPECT_EQ(money::quantityFor(1000, 400), 250);  // 10 / 4 = 2.5
  EXPECT_EQ(money::quantityFor(1000, 300), 333);  // 10 / 3 = 3.33
  EXPECT_EQ(money::quantityFor(1000, 0), 0);
  EXPECT_EQ(money::divideRounded(5, 2), 3);
  EXPECT_EQ(money::divideRounded(-5, 2), -3);
  // Sums of many small amounts stay exact where floats drift.
  money::Cents total = 0;
  for (int i = 0; i < 1000; ++i) total += money::lineAmount(100, 10);
  EXPECT_EQ(money::centsText(total), "100");
}

}  // namespace
