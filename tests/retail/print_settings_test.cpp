// The print settings: what a station that never opened the window gets, and
// the window's form, which shows what is stored and writes every key.
#include "retail/print_settings.h"

#include <gtest/gtest.h>

#include "station/settings.h"
#include "support/fake_prompts.h"
#include "support/temp_dir.h"

namespace {

// With no keys stored, the station gets auto print on, no default printer, the system printer and
// 30 columns; only the stored "N" turns auto print off, while a stored width of 57 is not taken
// and 30 is read back.
TEST(PrintSettings, AMissingAutoPrintKeyCountsAsOn) {
  TempDir dir;
  Settings settings(dir.str());
  PrintSettings p = readPrintSettings(settings);
  EXPECT_TRUE(p.autoPrint);
  EXPECT_FALSE(p.defaultPrinter);
  EXPECT_EQ(p.kind, PrintSettings::Kind::System);
  EXPECT_EQ(p.width, 30);
  settings.writeSetting("printf", "autoprintf", "N");
  settings.writeSetting("printf", "width", "57");
  p = readPrintSettings(settings);
  EXPECT_FALSE(p.autoPrint);
  EXPECT_EQ(p.width, 30);
}

TEST(PrintSettings, TheFormShowsTheStoredKeysAndWritesThemAll) {
  TempDir dir;
  Settings settings(dir.str());
  settings.writeSetting("printf", "title1", "禾岚示范奶站");
  settings.writeSetting("printf", "autoprintf", "Y");
  settings.writeSetting("printf", "default", "Y");
  FakePrompts prompts;
  {
    // The form starts from the stored keys, so the title and the "Y" flags written above show up
    // in its values.
    PrintSettingsForm form(settings, prompts);
    // "确定" without a change keeps "选择默认打印机" on.
    EXPECT_TRUE(form.values().defaultPrinter);
    EXPECT_EQ(form.values().title1, "禾岚示范奶站");
    ASSERT_TRUE(form.accept());
  }
  EXPECT_EQ(settings.readSetting("printf", "default"), "Y");
  EXPECT_EQ(settings.readSetting("printf", "autoprintf"), "Y");
  // A title never stored is read back empty after the form has been accepted.
  EXPECT_EQ(settings.readSetting("printf", "title2"), "");

  PrintSettingsForm form(settings, prompts);
  form.values().autoPrint = false;
  // A default printer is refused while auto print is off, and the cashier is told why once.
  EXPECT_FALSE(form.setDefaultPrinter(true));
  EXPECT_EQ(prompts.messages(), (std::vector<std::string>{PrintSettingsForm::kNeedsAutoPrint}));
  form.values().kind = PrintSettings::Kind::EscPos;
  form.values().port = escpos::Port::Cups;
  form.values().queue = "bad queue";
  // A CUPS queue name with a blank fails the whole accept, so no key is written, not even the
  // valid ones.
  EXPECT_FALSE(form.accept());
  EXPECT_EQ(settings.readSetting("printf", "queue"), "");  // nothing written
  form.values().queue = "receipt_58";
  form.values().width = 32;
  form.values().drawer = true;
  ASSERT_TRUE(form.accept());
  const PrintSettings stored = readPrintSettings(settings);
  EXPECT_FALSE(stored.autoPrint);
  // Still off, because the earlier setDefaultPrinter(true) was refused.
  EXPECT_FALSE(stored.defaultPrinter);
  EXPECT_EQ(stored.kind, PrintSettings::Kind::EscPos);
  EXPECT_EQ(stored.port, escpos::Port::Cups);
  EXPECT_EQ(stored.queue, "receipt_58");
  EXPECT_EQ(stored.width, 32);
  EXPECT_TRUE(stored.drawer);
}

}  // namespace
