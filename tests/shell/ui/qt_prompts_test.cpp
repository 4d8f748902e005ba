#include "station/ui/qt_prompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "data/clock.h"
#include "orders/ui/orders_page.h"
#include "station/app_context.h"
#include "support/temp_dir.h"
#include "support/ui_input.h"

namespace {

// Acts on the next modal box once it is open (polls the event loop, since the
// box's own loop is the one running).
void whenBoxOpens(std::function<void(QWidget*)> act) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (QWidget* box = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      act(box);
    }
  });
  timer->start(10);
}

void clickButton(QWidget* box, QMessageBox::StandardButton which) {
  auto* mb = qobject_cast<QMessageBox*>(box);
  ASSERT_NE(mb, nullptr);
  QTest::mouseClick(mb->button(which), Qt::LeftButton);
}

TEST(QtPrompts, TurnsWindowsFiltersIntoQtFilters) {
  EXPECT_EQ(QtPrompts::qtFilter("图片|*.jpg;*.png|全部|*.*"),
            QStringLiteral("图片 (*.jpg *.png);;全部 (*)"));
  EXPECT_EQ(QtPrompts::qtFilter("Excel (*.xlsx)"), QStringLiteral("Excel (*.xlsx)"));
  EXPECT_EQ(QtPrompts::qtFilter(""), QString());
}

TEST(QtPrompts, MessageBoxHasTheDefaultCaptionAndPlainText) {
  QtPrompts prompts;
  QString caption, text;
  whenBoxOpens([&](QWidget* box) {
    caption = box->windowTitle();
    text = qobject_cast<QMessageBox*>(box)->text();
    clickButton(box, QMessageBox::Ok);
  });
  prompts.message("第一行\r\n<font>第二行</font>");
  EXPECT_EQ(caption, QStringLiteral("信息："));
  EXPECT_EQ(text, QStringLiteral("第一行\n<font>第二行</font>"));
}

TEST(QtPrompts, QuestionsReportTheButtonPressed) {
  QtPrompts prompts;
  whenBoxOpens([](QWidget* box) { clickButton(box, QMessageBox::Cancel); });
  EXPECT_FALSE(prompts.okCancel("确定要保存吗？"));
  whenBoxOpens([](QWidget* box) { clickButton(box, QMessageBox::No); });
  EXPECT_EQ(prompts.yesNoCancel("续单？"), Prompts::Answer::No);
  whenBoxOpens([](QWidget* box) { clickButton(box, QMessageBox::Yes); });
  EXPECT_TRUE(prompts.yesNo("删除？", "询问", Prompts::Icon::Question));
}

TEST(QtPrompts, ButtonsSpeakChineseAndLongTextsWrap) {
  QtPrompts prompts;
  QStringList buttons;
  int width = 0;
  whenBoxOpens([&](QWidget* box) {
    auto* mb = qobject_cast<QMessageBox*>(box);
    for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
      // The Chinese texts carry their keys in brackets: "是(&Y)".
      if (mb->button(which))
        buttons
            << mb->button(which)->text().remove(QLatin1Char('&')).section(QLatin1Char('('), 0, 0);
    width = box->width();
    clickButton(box, QMessageBox::Cancel);
  });
  std::string longText = "已导出到：/tmp/milkstation-1000/测试奶站-产品资料-20240501.xlsx ";
  for (int i = 0; i < 30; ++i) longText += "没有找到能打开表格文件的程序，";
  prompts.yesNoCancel(longText);
  EXPECT_EQ(buttons, (QStringList{"是", "否", "取消"}));
  EXPECT_LE(width, QApplication::primaryScreen()->availableGeometry().width());
}

TEST(QtPrompts, InputGivesTheTypedTextOrNothing) {
  QtPrompts prompts;
  whenBoxOpens([](QWidget* box) {
    auto* dialog = qobject_cast<QInputDialog*>(box);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textValue(), QStringLiteral("1"));
    dialog->setTextValue(QStringLiteral("2"));
    dialog->accept();
  });
  EXPECT_EQ(prompts.input("请输入VIP等级", "请输入VIP等级", "1"), "2");
  whenBoxOpens([](QWidget* box) { qobject_cast<QDialog*>(box)->reject(); });
  EXPECT_EQ(prompts.input("x", "t", "0"), std::nullopt);
}

TEST(QtPrompts, AWorkerThreadsQuestionIsAskedOnTheWindowThread) {
  QtPrompts prompts;
  std::atomic<bool> done{false};
  std::atomic<bool> answer{false};
  bool boxOnWindowThread = false;
  whenBoxOpens([&](QWidget* box) {
    boxOnWindowThread = box->thread() == QApplication::instance()->thread();
    clickButton(box, QMessageBox::Ok);
  });
  std::thread worker([&] {
    answer = prompts.okCancel("来自后台");
    done = true;
  });
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done) loop.quit();
  });
  poll.start(10);
  loop.exec();
  worker.join();
  EXPECT_TRUE(boxOnWindowThread);
  EXPECT_TRUE(answer);
}

// A balloon tip is about the box the user went into: it sits under that box
// (above it where the screen ends below), wholly on the screen, wherever the
// mouse pointer is.
TEST(QtPrompts, BalloonTipsSitAtTheirBoxInsideTheScreen) {
  TempDir dir;
  FakeClock clock;
  QtPrompts prompts;
  AppContext app(dir.str(), Deployment{}, clock, prompts);
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // The page in the middle of the screen, then with the staff box at the
  // screen's bottom right corner (the box's right end off the screen).
  for (const bool atCorner : {false, true}) {
    SCOPED_TRACE(atCorner);
    OrdersPage page(app);
    page.setGeometry(QRect(QPoint(20, 40), QSize(740, 480)));
    uiinput::showActive(&page);
    if (atCorner) {
      const QPoint inPage = page.staffBox()->mapTo(&page, QPoint(0, 0));
      page.move(screen.right() - 60 - inPage.x(),
                screen.bottom() - 10 - page.staffBox()->height() - inPage.y());
      uiinput::settle();
    }
    // From the grid into the staff box, the pointer left elsewhere.
    auto* grid = page.findChild<QAbstractItemView*>(QStringLiteral("高级表格_订奶"));
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&page, QPoint(5, 5));
    QTest::mouseClick(page.staffBox(), Qt::LeftButton);
    QWidget* tip = QtPrompts::balloonTip();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    EXPECT_TRUE(
        qobject_cast<QLabel*>(tip)->text().contains(QStringLiteral("鼠标右键单击此处选择配送员")));
    const QRect box(page.staffBox()->mapToGlobal(QPoint(0, 0)), page.staffBox()->size());
    const QRect shown = tip->geometry();
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y();
    // Next to the box: just under or just over it, and not beside it.
    const int gap =
        shown.top() > box.bottom() ? shown.top() - box.bottom() : box.top() - shown.bottom();
    EXPECT_GT(gap, 0);
    EXPECT_LE(gap, 8);
    if (screen.contains(box)) {
      EXPECT_EQ(shown.left(), box.left());
    }
    // A click on it puts it away.
    QTest::mouseClick(tip, Qt::LeftButton);
    EXPECT_FALSE(tip->isVisible());
  }
}

}  // namespace
