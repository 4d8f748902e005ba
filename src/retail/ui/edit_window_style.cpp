/*
 * Gives the retail edit windows a shared look. editBanner puts one style sheet on the whole dialog
 * and builds the banner widget. fieldLabel makes right-aligned labels that the sheet's field rule
 * styles. The sheet selects widgets by object name (#editBanner…) and by the dynamic "role" and
 * "readOnlyLook" properties, so those names and properties must match what the helpers and the
 * windows set.
 */
#include "retail/ui/edit_window_style.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Applies to the dialog and all its children; the rules with [role=…] only match widgets whose
// "role" property carries that value.
const char* kStyle = R"(
  QDialog { background: #f4f8fc; }
  #editBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f6fb2, stop:1 #3a9ad9); }
  #editBannerTitle { color: white; font-size: 18px; font-weight: bold; }
  #editBannerNote { color: #e4f1fc; font-size: 12px; }
  QLabel[role="field"] { color: #33475b; font-size: 13px; }
  QLineEdit, QPlainTextEdit, QComboBox { background: white; border: 1px solid #b9c8d8;
    border-radius: 4px; padding: 3px 8px; font-size: 13px; min-height: 22px; color: #1d3d5c; }
  QLineEdit:focus, QPlainTextEdit:focus, QComboBox:focus { border-color: #3a9ad9; }
  QLineEdit[readOnlyLook="true"] { background: #f5f9fc; }
  QCheckBox { color: #5b6b7b; font-size: 13px; }
  QPushButton { background: white; color: #1d3d5c; border: 1px solid #b9c8d8; border-radius: 4px;
    padding: 6px 18px; font-size: 13px; }
  QPushButton:hover { border-color: #3a9ad9; }
  QPushButton[role="primary"] { background: #1f6fb2; color: white; border-color: #1f6fb2;
    font-size: 14px; padding: 6px 28px; }
  QPushButton[role="primary"]:hover { background: #2b80c6; }
)";

}  // namespace

namespace retailui {

QWidget* editBanner(QDialog* window, const QString& caption, const QString& note,
                    QLabel** captionLabel) {
  // Replaces any style sheet the window had, so it should be called once, before children rely on
  // other styling.
  window->setStyleSheet(QString::fromUtf8(kStyle));
  auto* banner = new QWidget(window);
  banner->setObjectName(QStringLiteral("editBanner"));
  // A plain QWidget paints no style-sheet background without this attribute, so the #editBanner
  // gradient would not show.
  banner->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(banner);
  layout->setContentsMargins(20, 12, 20, 12);
  layout->setSpacing(2);
  auto* title = new QLabel(caption, banner);
  title->setObjectName(QStringLiteral("editBannerTitle"));
  auto* line = new QLabel(note, banner);
  line->setObjectName(QStringLiteral("editBannerNote"));
  layout->addWidget(title);
  layout->addWidget(line);
  // The optional out-parameter hands back the caption label so the caller can change the title
  // later; null skips it.
  if (captionLabel) *captionLabel = title;
  return banner;
}

QLabel* fieldLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setProperty("role", "field");
  // Right alignment puts the label against the field in the next grid column.
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace retailui
