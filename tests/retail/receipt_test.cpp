// The receipt, byte for byte: the 30-column layout, the lines that do not fit
// their columns, the wider papers, and the ESC/POS bytes that reach a printer
// through a device file or a CUPS queue.
#include "retail/receipt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

#include "data/system_error.h"
#include "data/text.h"
#include "retail/escpos.h"
#include "retail/receipt_printer.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kRule = "━━━━━━━━━━━━━━━\r\n";

ReceiptData sale() {
  ReceiptData d;
  d.title1 = "禾岚示范奶站";  // 12 columns
  d.title2 = "";
  d.title3 = "谢谢惠顾";
  d.title4 = "电话0510-88886666";
  d.time = "2024-3-5 9:8:7";
  d.number = "LX1709600887";
  d.items = {{"鲜牛奶", "3.5", "2", 700}, {"酸牛奶", "4", "2.5", 1000}};
  d.total = "17";
  d.payable = "17";
  d.payment = "20";
  d.change = "3";
  return d;
}

TEST(ReceiptText, TheThirtyColumnLayoutLineByLine) {
  const std::string expected = std::string(10, ' ') + "禾岚示范奶站" + std::string(8, ' ') +
                               "\r\n" + std::string(30, ' ') + "\r\n" +
                               "\r\n"
                               "销售时间：2024-3-5 9:8:7\r\n"
                               "单据编号：LX1709600887\r\n" +
                               kRule + " 商品名称 |单价 |数量 | 小计 |\r\n" + kRule +
                               "鲜牛奶    |3.5  |2    |7.00  \r\n"
                               "酸牛奶    |4    |2.5  |10.00 \r\n" +
                               kRule +
                               "总计：17元\r\n"
                               "需付款：17元\r\n" +
                               kRule +
                               "付款：20元\r\n"
                               "找零：3元\r\n" +
                               kRule +
                               "谢谢惠顾\r\n"
                               "电话0510-88886666\r\n";
  EXPECT_EQ(ReceiptText(sale()), expected);
}

TEST(ReceiptText, ADiscountIsPrintedBetweenTotalAndPayable) {
  ReceiptData d = sale();
  d.total = "12345.67";
  d.discount = 45;
  d.payable = "12345.22";
  const std::string text = ReceiptText(d);
  EXPECT_NE(text.find("总计：12345.67元\r\n优惠：0.45元\r\n需付款：12345.22元\r\n"),
            std::string::npos);
  EXPECT_EQ(ReceiptText(sale()).find("优惠"), std::string::npos);
}

// A centred title never passes the paper: one exactly as wide as the paper
// gets no blank at all, so the printer does not break it.
TEST(ReceiptText, TitlesAreCentredByGbkColumns) {
  struct Case {
    std::string title;
    int width;
    std::string line;
  } cases[] = {
      {"ABCDEFGHIJ", 30, std::string(11, ' ') + "ABCDEFGHIJ" + std::string(9, ' ')},
      {"", 30, std::string(30, ' ')},
      {"", 48, std::string(48, ' ')},
      {"一二三四五六七八九十一二三四", 30, "  一二三四五六七八九十一二三四"},        // 28 columns
      {"一二三四五六七八九十一二三四A", 30, " 一二三四五六七八九十一二三四A"},       // 29
      {"一二三四五六七八九十一二三四五", 30, "一二三四五六七八九十一二三四五"},      // 30
      {"一二三四五六七八九十一二三四五六", 30, "一二三四五六七八九十一二三四五六"},  // 32
      {"奶站", 48, std::string(23, ' ') + "奶站" + std::string(21, ' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(receipt::centred(c.title, c.width), c.line) << c.title;

  // On the printer: a 32-column title on 32-column paper is one line.
  ReceiptData d = sale();
  d.title1 = "一二三四五六七八九十一二三四五六";
  const std::string printed =
      escpos::encode(ReceiptText(d, receipt::k58mmWidth), escpos::Options{32, false});
  EXPECT_NE(printed.find("\x1C\x26" + text::toGbk(d.title1) + "\n\n\n"), std::string::npos);
}

// A sale line that does not fit its columns is never cut: the name gets a
// line of its own and the figures follow, and no Chinese character is split.
TEST(ReceiptText, LinesThatDoNotFitKeepEveryCharacterAndDigit) {
  struct Case {
    const char* what;
    ReceiptItem item;
    int width;
    std::string lines;
  } cases[] = {
      {"exactly ten columns",
       {"高钙早餐奶", "2.6", "1", 260},
       30,
       "高钙早餐奶|2.6  |1    |2.60  \r\n"},
      {"a six-character name",
       {"低脂高钙早餐", "2.6", "1", 260},
       30,
       "低脂高钙早餐\r\n          |2.6  |1    |2.60  \r\n"},
      {"a character across the name's edge",
       {"ABCDEFGHI鲜", "2", "1", 200},
       30,
       "ABCDEFGHI鲜\r\n          |2    |1    |2.00  \r\n"},
      {"a quantity of six digits",
       {"鲜牛奶", "3.5", "100000", 35000000},
       30,
       "鲜牛奶\r\n" + std::string(6, ' ') + "3.5 x 100000 = 350000.00\r\n"},
      {"a price of six characters",
       {"奶", "1234.5", "1", 123450},
       30,
       "奶\r\n" + std::string(10, ' ') + "1234.5 x 1 = 1234.50\r\n"},
      {"a name wider than the paper",
       {"一二三四五六七八九十一二三四五六", "1", "1", 100},
       30,
       "一二三四五六七八九十一二三四五\r\n六\r\n          |1    |1    |1.00  \r\n"},
      {"58 mm paper", {"低脂高钙早餐", "2.6", "1", 260}, 32, "低脂高钙早餐|2.6  |1    |2.60  \r\n"},
      {"80 mm paper",
       {"低脂高钙早餐奶鲜牛奶", "1234.5", "100", 12345000},
       48,
       "低脂高钙早餐奶鲜牛奶|1234.5  |100    |123450.00\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReceiptData d = sale();
    d.items = {c.item};
    const std::string text = ReceiptText(d, c.width);
    const std::string heads =
        c.width == 48 ? " 商品名称" + std::string(11, ' ') + "|单价    |数量   | 小计    |\r\n"
        : c.width == 32 ? " 商品名称   |单价 |数量 | 小计 |\r\n"
                        : " 商品名称 |单价 |数量 | 小计 |\r\n";
    const std::size_t at = text.find(heads);
    ASSERT_NE(at, std::string::npos);
    const std::size_t from = text.find("\r\n", at + heads.size()) + 2;  // past the rule
    EXPECT_EQ(text.substr(from, c.lines.size()), c.lines);
  }
}

TEST(ReceiptText, FieldsPadOrCutBetweenCharacters) {
  EXPECT_EQ(receipt::field("鲜牛奶", 10), "鲜牛奶    ");
  EXPECT_EQ(receipt::field("ABCDEFGHI鲜", 10), "ABCDEFGHI ");  // the half character is dropped
  EXPECT_EQ(receipt::field("100000", 5), "10000");
  EXPECT_EQ(receipt::wrap("A一二三", 4), (std::vector<std::string>{"A一", "二三"}));
}

std::string gbk(const std::string& s) { return text::toGbk(s); }

TEST(EscPos, ReceiptBytes) {
  const std::string bytes = escpos::encode("  AB  \r\n鲜牛奶\r\n\r\n", escpos::Options{32, true});
  const std::string expected = std::string("\x1B\x40") + std::string("\x1B\x70\x00\x19\xFA", 5) +
                               "\x1C\x26" + "  AB\n" + gbk("鲜牛奶") + "\n" + "\n" + "\x1C\x2E" +
                               "\x1B\x64\x04" + "\x1D\x56\x01";
  EXPECT_EQ(bytes, expected);
  // Without the drawer there is no ESC p.
  EXPECT_EQ(escpos::encode("A\r\n", escpos::Options{32, false}),
            std::string("\x1B\x40\x1C\x26") + "A\n\x1C\x2E\x1B\x64\x04\x1D\x56\x01");
}

TEST(EscPos, LinesWiderThanThePrinterBreakBetweenCharacters) {
  // 1 + 16 × 2 = 33 columns on a 32-column printer.
  const std::string line = "A一二三四五六七八九十一二三四五六";
  const std::string bytes = escpos::encode(line + "\r\n", escpos::Options{32, false});
  EXPECT_NE(bytes.find(gbk("A一二三四五六七八九十一二三四五") + "\n" + gbk("六") + "\n"),
            std::string::npos);
  // The usual 30-column layout prints on 58 mm paper without a break, its
  // blank empty title included (trailing blanks are not sent).
  const std::string receipt = ReceiptText(sale());
  const std::string printed = escpos::encode(receipt, escpos::Options{32, false});
  EXPECT_NE(printed.find("\x1C\x26" + gbk(std::string(10, ' ') + "禾岚示范奶站") + "\n\n\n"),
            std::string::npos);
  EXPECT_NE(printed.find(gbk("鲜牛奶    |3.5  |2    |7.00") + "\n"), std::string::npos);
}

TEST(EscPos, PrintsIntoAnExistingDeviceFile) {
  TempDir dir;
  const fs::path device = dir / "lp0";
  writeFileBytes(device, "");
  PrintSettings s;
  s.kind = PrintSettings::Kind::EscPos;
  s.device = device.string();
  s.width = 32;
  s.drawer = true;
  EscPosPrinter printer(s);
  const std::string receipt = ReceiptText(sale(), 32);
  std::string error;
  ASSERT_TRUE(printer.printSale(receipt, &error)) << error;
  EXPECT_EQ(readFileBytes(device), escpos::encode(receipt, escpos::Options{32, true}));

  // A printer that is not there is an error, never a new file. The cashier
  // reads why in Chinese; the system's own words go to the log.
  s.device = (dir / "usb" / "lp9").string();
  EscPosPrinter missing(s);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(missing.print(receipt, &error));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(error, "打不开小票机设备 " + s.device + "：设备文件不存在");
  EXPECT_NE(log.find(s.device), std::string::npos) << log;
  EXPECT_NE(log.find("No such file or directory"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(dir / "usb" / "lp9"));
}

// The words the cashier reads for the failures a printer or a file meets.
TEST(SystemErrors, SaidInChineseForWhatFailed) {
  using syserr::Object;
  const struct {
    int err;
    Object object;
    std::string said;
  } cases[] = {
      {ENOENT, Object::Device, "设备文件不存在"},
      {EACCES, Object::Device, "没有权限写入设备文件"},
      {EPERM, Object::Folder, "没有权限写入文件夹"},
      {ENOENT, Object::Program, "程序不存在（没有安装？）"},
      {ENOSPC, Object::File, "磁盘空间不足"},
      {EROFS, Object::File, "磁盘是只读的，不能写入"},
      {ENXIO, Object::Device, "设备没有连接或没有开机"},
      {EBADMSG, Object::File, "系统错误（代码 " + std::to_string(EBADMSG) + "）"},
  };
  for (const auto& c : cases) EXPECT_EQ(syserr::describe(c.err, c.object), c.said) << c.err;
  testing::internal::CaptureStderr();
  EXPECT_EQ(syserr::report("写入打印机失败", std::make_error_code(std::errc::permission_denied),
                           Object::Device),
            "写入打印机失败：没有权限写入设备文件");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Permission denied"), std::string::npos);
}

// With the drawer setting on, only the receipt of a sale being posted opens
// it: a reprint, a summary or a test print never does.
TEST(EscPos, OnlyAPostedSaleOpensTheCashDrawer) {
  TempDir dir;
  const fs::path device = dir / "lp0";
  PrintSettings s;
  s.kind = PrintSettings::Kind::EscPos;
  s.device = device.string();
  s.width = 32;
  s.drawer = true;
  s.autoPrint = true;
  EscPosPrinter printer(s);
  FakePrompts prompts;
  const std::string receipt = ReceiptText(sale(), 32);
  const std::string kick("\x1B\x70\x00\x19\xFA", 5);
  auto printed = [&](const std::function<void()>& print) {
    writeFileBytes(device, "");
    print();
    return readFileBytes(device);
  };
  std::string error;
  const std::string posted = printed([&] { printAfterPosting(s, printer, receipt, prompts); });
  EXPECT_EQ(posted, escpos::encode(receipt, escpos::Options{32, true}));
  EXPECT_EQ(posted.find(kick), 2u);
  const std::string again = printed([&] { printWithRetry(printer, receipt, prompts); });
  EXPECT_EQ(again, escpos::encode(receipt, escpos::Options{32, false}));
  EXPECT_EQ(printed([&] { ASSERT_TRUE(printer.print(receipt, &error)); }), again);
  EXPECT_EQ(again.find(kick), std::string::npos);

  // With the setting off not even a sale opens it.
  s.drawer = false;
  EscPosPrinter shut(s);
  EXPECT_EQ(printed([&] { printAfterPosting(s, shut, receipt, prompts); }), again);
  EXPECT_TRUE(prompts.messages().empty());
}

// The CUPS client is run as "lp -d QUEUE -o raw" with the bytes on its
// input; a stand-in lp records what it was given and answers as told.
TEST(EscPos, PrintsThroughACupsRawQueue) {
  TempDir dir;
  const fs::path lp = dir / "lp";
  const fs::path args = dir / "args";
  const fs::path data = dir / "data";
  {
    std::ofstream script(lp);
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << args.string() << "'\ncat > '"
           << data.string() << "'\n[ \"$2\" = broken ] && exit 1\nexit 0\n";
  }
  ::chmod(lp.c_str(), 0755);
  const std::string bytes = escpos::encode("鲜牛奶\r\n", escpos::Options{48, false});
  std::string error;
  ASSERT_TRUE(escpos::send(bytes, {escpos::Port::Cups, "", "receipt_58"}, &error, lp.string()))
      << error;
  EXPECT_EQ(readFileBytes(args), "-d\nreceipt_58\n-o\nraw\n");
  EXPECT_EQ(readFileBytes(data), bytes);

  EXPECT_FALSE(escpos::send(bytes, {escpos::Port::Cups, "", "broken"}, &error, lp.string()));
  EXPECT_NE(error.find("broken"), std::string::npos);
  // A queue name that is not one is refused before anything runs.
  fs::remove(args);
  for (const char* bad : {"", "a b", "q;rm -rf x", "-d", "../x"}) {
    EXPECT_FALSE(escpos::send(bytes, {escpos::Port::Cups, "", bad}, &error, lp.string())) << bad;
  }
  EXPECT_FALSE(fs::exists(args));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(
      escpos::send(bytes, {escpos::Port::Cups, "", "q"}, &error, (dir / "no-such-lp").string()));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(error,
            "无法启动打印命令 " + (dir / "no-such-lp").string() + "：程序不存在（没有安装？）");
}

}  // namespace
