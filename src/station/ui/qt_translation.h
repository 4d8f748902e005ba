// Qt's own texts (the buttons of message boxes and dialogs, the context menus
// of text boxes) in Chinese, from the Qt translations installed on the
// machine.
#pragma once

class QCoreApplication;

// Loads Qt's Chinese translations into the application; false when they are
// not installed (Qt's English texts stay).
bool installQtChineseTexts(QCoreApplication& app);
