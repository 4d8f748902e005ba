// The colours the order windows are specified with, in one place so that the
// program's theme can take them over.
#pragma once

#include <QColor>

namespace ordercolours {

// The service window's key colour, RGB(115, 133, 140): its background.
inline QColor keyColour() { return QColor(115, 133, 140); }
// The colour that is see-through in the skin pictures: red.
inline QColor skinTransparent() { return QColor(255, 0, 0); }
// "B2B商城订单：" on the bottom edge of the skin: red.
inline QColor b2bCaption() { return QColor(255, 0, 0); }
// The progress bars of the order pages, as Windows colour values
// (0x00BBGGRR): red for loading, blue for the load test.
inline constexpr unsigned long kLoadingBar = 255;
inline constexpr unsigned long kTestOrdersBar = 16711680;

}  // namespace ordercolours
