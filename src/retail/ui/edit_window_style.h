// The look shared by the retail edit windows (goods, suppliers): a blue
// banner with the window's caption, labelled boxes on white, one main button.
#pragma once

#include <QString>

class QDialog;
class QLabel;
class QWidget;

namespace retailui {

// Sets the style sheet and returns the banner (caption and a note line) for
// the top of the window.
QWidget* editBanner(QDialog* window, const QString& caption, const QString& note,
                    QLabel** captionLabel = nullptr);
// A field label ("商品名称：") of the edit windows.
QLabel* fieldLabel(const QString& text, QWidget* parent);

}  // namespace retailui
