#include "station/ui/qt_prompts.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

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

}  // namespace
