// The program's font: the interface is Chinese, so the application font must
// be a family that holds Chinese characters whatever the desktop's default is.
#pragma once

#include <QString>

// The family used for the interface: "WenQuanYi Micro Hei" when installed,
// else the first family that supports Simplified Chinese; empty when there is
// none.
QString chineseFontFamily();
// Makes chineseFontFamily() the application font (keeping its size); returns
// the family, empty when none was found and the font was left alone.
QString useChineseFont();
