/*
 * Checks FakePrompts, which implements Prompts by recording each prompt it shows and answering
 * from a queue filled beforehand. Calls go through a Prompts reference so that the interface
 * itself is exercised. Messages and balloons take no answer. Questions, text input and file
 * choices each take the next queued answer, or a default when the queue is empty. A queued answer
 * of the wrong kind fails the test.
 */
#include "support/fake_prompts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using Kind = FakePrompts::Kind;
using Button = FakePrompts::Button;

TEST(FakePrompts, RecordsWhatWasShownWithDefaultCaption) {
  FakePrompts p;
  Prompts& prompts = p;
  prompts.message("已有相同商品");
  // Bool messages are recorded as their text form, and a message given no caption gets the default
  // caption checked below.
  prompts.message(true);
  prompts.message(false, "删除");
  prompts.message("连接数据库失败", "错误", Prompts::Icon::Information);
  prompts.balloon("<font>没有录入商品资料，不能挂单</font>");
  EXPECT_EQ(p.messages(), (std::vector<std::string>{"已有相同商品", "真", "假", "连接数据库失败"}));
  EXPECT_EQ(p.balloons(), (std::vector<std::string>{"<font>没有录入商品资料，不能挂单</font>"}));
  const auto shown = p.shown();
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].caption, "信息：");
  EXPECT_EQ(shown[2].caption, "删除");
  EXPECT_EQ(shown[3].icon, Prompts::Icon::Information);
}

TEST(FakePrompts, AnswersFromTheQueueInOrder) {
  FakePrompts p;
  Prompts& prompts = p;
  p.answer(Button::Cancel);
  p.answer(Button::No);
  p.answerText("2019年9月1日");
  p.answer(Button::No);
  p.answerCancel();
  p.answer(Button::Ok);
  p.answerText("/tmp/a.jpg");
  prompts.message("messages take no answer");
  EXPECT_FALSE(prompts.okCancel("确定要保存吗？"));
  EXPECT_FALSE(prompts.yesNo("确实要删除商品【x】吗？", "询问", Prompts::Icon::Question));
  // The queued text replaces the initial text; the message before it took no answer, so the queue
  // is still in step.
  EXPECT_EQ(prompts.input("没有订单，是否续单", "提示", "2019年8月31日"), "2019年9月1日");
  EXPECT_EQ(prompts.yesNoCancel("续单"), Prompts::Answer::No);
  EXPECT_EQ(prompts.input("x", "t", "init"), std::nullopt);
  EXPECT_EQ(prompts.input("x", "t", "init"), "init");  // OK keeps the initial text
  EXPECT_EQ(prompts.chooseOpenFile("选择图片", "图片|*.jpg", "/home"), "/tmp/a.jpg");
  EXPECT_EQ(p.pendingAnswers(), 0u);
  const auto last = p.last();
  EXPECT_EQ(last.kind, Kind::OpenFile);
  EXPECT_EQ(last.filter, "图片|*.jpg");
  EXPECT_EQ(last.initial, "/home");
  // Index 3 is the first input prompt, since the message, okCancel and yesNo were shown before it.
  EXPECT_EQ(p.shown()[3].initial, "2019年8月31日");
}

TEST(FakePrompts, EmptyQueueSaysOkYesAndCancelsInput) {
  FakePrompts p;
  Prompts& prompts = p;
  EXPECT_TRUE(prompts.okCancel("q"));
  EXPECT_TRUE(prompts.yesNo("q"));
  EXPECT_EQ(prompts.yesNoCancel("q"), Prompts::Answer::Yes);
  // With nothing queued, text input and file choices return no value, as if cancelled.
  EXPECT_EQ(prompts.input("q", "t", "0"), std::nullopt);
  EXPECT_EQ(prompts.chooseSaveFile("q"), std::nullopt);
  EXPECT_EQ(p.texts(Kind::YesNoCancel), (std::vector<std::string>{"q"}));
}

TEST(FakePrompts, AMismatchedScriptFailsTheTest) {
  // EXPECT_NONFATAL_FAILURE passes only if the block reports a failure whose message contains the
  // given text, so each mismatch must name the kind of answer that was queued.
  EXPECT_NONFATAL_FAILURE(
      {
        FakePrompts p;
        p.answerText("typed");
        static_cast<Prompts&>(p).okCancel("question");
      },
      "a text was queued");
  EXPECT_NONFATAL_FAILURE(
      {
        FakePrompts p;
        p.answer(FakePrompts::Button::Yes);
        static_cast<Prompts&>(p).input("prompt");
      },
      "Yes/No was queued");
}

}  // namespace
