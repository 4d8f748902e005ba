// Reports printed through Qt's real printing path into PDF files, read back
// with pdftotext: pages, the header on every page, totals, page numbers and
// the print time; and what ReportOutput says and remembers.
#include "station/ui/report_print.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>

#include "data/clock.h"
#include "station/app_context.h"
#include "station/setting_keys.h"
#include "station/ui/app_font.h"
#include "support/fake_prompts.h"
#include "support/pdf_text.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace {

constexpr const char* kAt = "打印时间：2026年12月14日 18:30";

// A page's text without blanks: the PDF keeps the glyphs, not always the
// spaces between them.
QString bare(QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); }

Report longReport(int rows) {
  Report r;
  r.title = "城东奶站普通订单(全站)";
  r.dateLine = "2026年12月15日";
  ReportSection s;
  s.header = {"产品编号", "产品名称", "单位", "数量"};
  for (int i = 1; i <= rows; ++i)
    s.rows.push_back({std::to_string(i), "鲜牛奶" + std::to_string(i), "袋", "2"});
  s.totals = report::totalsRow(s.header, s.rows);
  r.sections.push_back(std::move(s));
  return r;
}

class ReportPrintTest : public ::testing::Test {
 protected:
  void SetUp() override { useChineseFont(); }
  TempDir dir_;
};

TEST_F(ReportPrintTest, LongReportRepeatsTheHeaderAndCountsItsPages) {
  const std::string pdf = (dir_ / "long.pdf").string();
  ASSERT_TRUE(reportprint::writePdf(pdf, {longReport(150)}, kAt));
  const QStringList pages = pdfPages(pdf);
  ASSERT_GE(pages.size(), 3) << pdfText(pdf);
  const int m = static_cast<int>(pages.size());
  for (int n = 1; n <= m; ++n) {
    const QString& page = pages[n - 1];
    EXPECT_TRUE(page.contains(QStringLiteral("产品名称"))) << "header on page " << n;
    EXPECT_TRUE(bare(page).contains(QStringLiteral("第%1页共%2页").arg(n).arg(m))) << n;
    EXPECT_TRUE(page.contains(QString::fromUtf8(kAt))) << n;
    // The title heads the first page; the others say they continue it.
    EXPECT_EQ(page.contains(QStringLiteral("城东奶站普通订单(全站)（续）")), n > 1) << n;
    EXPECT_EQ(page.contains(QStringLiteral("合计")), n == m) << n;
  }
  EXPECT_TRUE(pages[0].contains(QStringLiteral("2026年12月15日")));
  EXPECT_TRUE(pages[m - 1].contains(QStringLiteral("300")));  // 150 × 2
  // Every row is printed once.
  const QString all = pages.join(QString());
  for (int i : {1, 75, 150}) EXPECT_EQ(all.count(QStringLiteral("鲜牛奶%1\n").arg(i)), 1) << i;
}

TEST_F(ReportPrintTest, SheetsInOneJobCountTheirOwnPagesAndCarryTheirBlanks) {
  Report a = longReport(3);
  a.title = "城东奶站配送交接单(刘强)";
  a.lead = {"配送员：刘强    工号：11"};
  a.notes = {"瓶箱余数：欠12瓶，欠1箱"};
  a.signatures = {"配送员签字", "发货人签字"};
  Report b = a;
  b.title = "城东奶站配送交接单(陈伟)";
  b.sections[0].caption = "商城订单";
  const std::string pdf = (dir_ / "sheets.pdf").string();
  ASSERT_TRUE(reportprint::writePdf(pdf, {a, b}, kAt));
  const QStringList pages = pdfPages(pdf);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("配送交接单(刘强)")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("配送交接单(陈伟)")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("商城订单")));
  for (const QString& page : pages) {
    EXPECT_TRUE(bare(page).contains(QStringLiteral("第1页共1页")));
    EXPECT_TRUE(page.contains(QStringLiteral("配送员签字：")));
    EXPECT_TRUE(page.contains(QStringLiteral("发货人签字：")));
    EXPECT_TRUE(page.contains(QStringLiteral("欠12瓶")));
    EXPECT_TRUE(page.contains(QStringLiteral("工号：11")));
  }
}

TEST_F(ReportPrintTest, ATitleWiderThanThePageWrapsAndKeepsItsEnd) {
  // A long company name pushes the staff member's name, which ends a
  // handout sheet's title, past the edge of the paper.
  Report r = longReport(150);
  const std::string company = "杭州市西湖区文三路一百号城东鲜奶配送服务有限公司第一配送站";
  r.title = company + "配送交接单(欧阳明月)";
  r.lead = {"配送员：欧阳明月    工号：11    商城ID：21    " + company + "城东片区早班配送线路"};
  const std::string pdf = (dir_ / "title.pdf").string();
  ASSERT_TRUE(reportprint::writePdf(pdf, {r}, kAt));
  const QStringList pages = pdfPages(pdf);
  ASSERT_GE(pages.size(), 2);
  const QString first = bare(pages[0]);
  EXPECT_TRUE(first.contains(QString::fromStdString(company + "配送交接单(欧阳明月)")))
      << first.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("早班配送线路"))) << first.toStdString();
  // The title that heads the following pages is not cut either.
  EXPECT_TRUE(bare(pages[1]).contains(QStringLiteral("(欧阳明月)（续）")))
      << pages[1].toStdString();
  EXPECT_FALSE(pages.join(QString()).contains(QChar(0x2026)));  // "…"
}

TEST_F(ReportPrintTest, AWideTableIsFittedToThePaper) {
  Report r;
  r.title = "宽表";
  ReportSection s;
  for (int c = 0; c < 9; ++c) s.header.push_back("很长的列标题第" + std::to_string(c) + "列");
  s.rows.push_back(std::vector<std::string>(9, "杭州市西湖区文三路一百号"));
  r.sections.push_back(s);
  const std::string pdf = (dir_ / "wide.pdf").string();
  ASSERT_TRUE(reportprint::writePdf(pdf, {r}, kAt));
  // Smaller type and wrapped cells keep every column and every character
  // on the page.
  const QString text = bare(QString::fromStdString(pdfText(pdf)));
  for (int c : {0, 8})
    EXPECT_TRUE(text.contains(QStringLiteral("很长的列标题第%1列").arg(c))) << text.toStdString();
  EXPECT_EQ(text.count(QStringLiteral("杭州市西湖区文三路一百号")), 9);
}

TEST_F(ReportPrintTest, OutputSaysWhatFailedAndRemembersTheFolder) {
  FakePrompts prompts;
  FakeClock clock({2026, 12, 14, 18, 30});
  AppContext app(dir_.str(), clock, prompts);
  ReportOutput out(app, nullptr);
  const Report r = longReport(2);

  // Printing: the set-up (here a PDF file) instead of the printer dialog.
  const std::string printed = (dir_ / "printed.pdf").string();
  out.setPrinterSetup([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(printed));
    return true;
  });
  ASSERT_TRUE(out.print({r}));
  EXPECT_TRUE(pdfText(printed).find(kAt) != std::string::npos);
  // Cancelled: nothing said. A printer that cannot start: said.
  out.setPrinterSetup([](QPrinter&) { return false; });
  EXPECT_FALSE(out.print({r}));
  EXPECT_TRUE(prompts.messages().empty());
  out.setPrinterSetup([&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString((dir_ / "no/such/dir/x.pdf").string()));
    return true;
  });
  EXPECT_FALSE(out.print({r}));
  ASSERT_EQ(prompts.messages().size(), 1u);
  EXPECT_EQ(prompts.messages().back(), "打印失败：打印机没有开始打印");

  // "导出PDF": the chooser offers the title as the name; the folder is kept.
  std::filesystem::create_directories(dir_ / "reports");
  prompts.clear();
  prompts.answerText((dir_ / "reports" / "今天").string());  // no extension typed
  ASSERT_TRUE(out.savePdf({r}));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString((dir_ / "reports" / "今天.pdf").string())));
  EXPECT_EQ(app.settings().get(setting::kReportFolder), (dir_ / "reports").string());
  prompts.answerCancel();
  EXPECT_FALSE(out.savePdf({r}));
  const auto choosers = prompts.texts(FakePrompts::Kind::SaveFile);
  ASSERT_EQ(choosers.size(), 2u);
  const FakePrompts::Shown asked = prompts.shown().back();
  EXPECT_EQ(asked.initial, (dir_ / "reports" / "城东奶站普通订单(全站).pdf").string());

  // "输出EXCEL": written and opened; when nothing opens it, its folder is offered.
  std::vector<std::string> opened;
  out.setOpener([&](const std::string& p) {
    opened.push_back(p);
    return false;
  });
  prompts.clear();
  prompts.answerText((dir_ / "reports" / "表.xlsx").string());
  prompts.answer(FakePrompts::Button::Yes);
  ASSERT_TRUE(out.exportWorkbook(r));
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], (dir_ / "reports" / "表.xlsx").string());
  EXPECT_EQ(opened[1], (dir_ / "reports").string());
  EXPECT_EQ(prompts.texts(FakePrompts::Kind::YesNo).size(), 1u);
  prompts.clear();
  prompts.answerText((dir_ / "no/such/dir/表.xlsx").string());
  EXPECT_FALSE(out.exportWorkbook(r));
  EXPECT_EQ(prompts.messages().back().rfind("导出失败：无法写入文件 ", 0), 0u);
}

TEST_F(ReportPrintTest, PreviewOffersPdfAndClosesItself) {
  FakePrompts prompts;
  FakeClock clock({2026, 12, 14, 18, 30});
  AppContext app(dir_.str(), clock, prompts);
  QPointer<QPrintPreviewDialog> dialog;
  {
    ReportOutput out(app, nullptr);
    dialog = out.preview({longReport(60)});
    ASSERT_TRUE(dialog);
    QApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    QAction* pdf = dialog->findChild<QAction*>(QStringLiteral("导出PDF"));
    ASSERT_NE(pdf, nullptr);
    prompts.answerText((dir_ / "预览.pdf").string());
    uiinput::clickTool(pdf);  // its button on the preview's tool bar
    EXPECT_EQ(pdfPages((dir_ / "预览.pdf").string()).size(), 2);
    dialog->close();
  }
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

// The preview opens with the page fitted to its width and says the zoom it
// really draws at (100% is the paper's own size on the screen); Escape or
// "关闭" closes it.
TEST_F(ReportPrintTest, PreviewFitsThePageShowsItsZoomAndClosesWithEscapeOrItsButton) {
  FakePrompts prompts;
  FakeClock clock({2026, 12, 14, 18, 30});
  AppContext app(dir_.str(), clock, prompts);
  ReportOutput out(app, nullptr);
  for (const bool byKey : {true, false}) {
    SCOPED_TRACE(byKey ? "Escape" : "关闭");
    QPointer<QPrintPreviewDialog> dialog = out.preview({longReport(60)});
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    uiinput::settle();
    auto* preview = dialog->findChild<QPrintPreviewWidget*>();
    ASSERT_NE(preview, nullptr);
    auto* view = preview->findChild<QGraphicsView*>();
    ASSERT_NE(view, nullptr);
    // The page is as wide as the view, give or take its margins.
    const double a4Pixels = 210.0 / 25.4 * 1200;  // the printer's pixels, 1200 dpi
    const double drawn = a4Pixels * view->transform().m11();
    EXPECT_GT(drawn, view->viewport()->width() * 0.85);
    EXPECT_LE(drawn, view->viewport()->width());
    // The zoom box says that page's real zoom.
    const double realZoom = drawn / (210.0 / 25.4 * view->logicalDpiX()) * 100;
    auto* zoom = dialog->findChild<QComboBox*>();
    ASSERT_NE(zoom, nullptr);
    QString shown = zoom->currentText();
    shown.remove(QLatin1Char('%'));
    EXPECT_NEAR(shown.toDouble(), realZoom, 0.6) << zoom->currentText().toStdString();
    // ... and shows all of it: a box too narrow for "129.7%" scrolls to its
    // end and reads "9.7%". Drawn with the cursor at the end, the text's
    // first character must still be inside the box.
    QLineEdit* edit = zoom->lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->end(false);
    edit->grab();
    const int endX = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->home(false);
    const int homeX = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    EXPECT_GE(homeX, 0) << zoom->currentText().toStdString();
    EXPECT_LE(endX, edit->width());

    if (byKey) {
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data(),
                      Qt::Key_Escape);
    } else {
      uiinput::clickTool(dialog->findChild<QAction*>(QStringLiteral("关闭")));
    }
    uiinput::settle();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_TRUE(prompts.shown().empty());
  }
}

}  // namespace
