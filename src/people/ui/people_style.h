// The look shared by the staff and product edit windows.
#pragma once

namespace peopleui {

// Style sheet of the edit windows. The rules use object names (#editBanner, #editBannerTitle,
// #editBannerNote, #hint) and the dynamic "role" property ("field", "save"), so widgets only pick
// up the look when they carry those names or properties. Read-only line edits get a grey
// background. Being inline constexpr, it has one definition in every file that includes it.
inline constexpr const char* kEditWindowStyle = R"(
  QDialog { background: #f4f8fc; }
  #editBanner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f6fb2, stop:1 #3a9ad9); }
  #editBannerTitle { color: white; font-size: 16px; font-weight: bold; }
  #editBannerNote { color: #e3f0fb; font-size: 12px; }
  QLabel[role="field"] { color: #33475b; font-size: 13px; }
  QLineEdit, QComboBox { background: white; border: 1px solid #b9c8d8; border-radius: 4px;
    padding: 3px 8px; font-size: 13px; min-height: 20px; }
  QLineEdit:focus, QComboBox:focus { border-color: #3a9ad9; }
  QLineEdit[readOnly="true"] { background: #eef3f8; }
  QCheckBox { color: #5b6b7b; font-size: 13px; }
  #hint { color: #5b6b7b; font-size: 12px; }
  QPushButton[role="save"] { background: #1f6fb2; color: white; border: none; border-radius: 4px;
    font-size: 14px; padding: 6px 0; }
  QPushButton[role="save"]:hover { background: #2b80c6; }
)";

}  // namespace peopleui
