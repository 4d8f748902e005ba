// The station's own settings: the daily order time window (start and end),
// company name, telephone, e-mail and delivery area. They are one text, the
// `workhours` column of the station account's row in "wz"."eruyi_user":
// "|" + start + "|" + end + "|" + name + "|" + telephone + "|" + e-mail +
// "|" + area + "|||", which sign-in hands to Session.workhours and every
// reader takes apart at "|" with the empty pieces dropped (pieces 2 to 7).
//
// Because the pieces are counted after empty ones are dropped, a value that
// is empty or holds a "|" would move every later setting to another place for
// every reader; such values are refused here rather than stored. Times are
// hours and minutes run together ("835" is 8:35, "1630" 16:30); one typed as
// "8:35" or "0835" is stored as "835", and the start must come before the end.
//
// The company page edits them: a first press of its button makes the boxes
// editable, the second checks and saves. A save writes only the `workhours`
// column (the relay may change no other column there) of the signed-in
// account's row, then updates the session and tells
// AppContext::workhoursChanged().
#pragma once

#include <optional>
#include <string>
#include <string_view>

class AppContext;
struct Session;

struct CompanySettings {
  std::string start, end, name, tel, mail, area;
  bool operator==(const CompanySettings&) const = default;
};

class CompanyInfo {
 public:
  static constexpr const char* kNoRight = "权限不够！";
  static constexpr const char* kSaveFailed = "保存失败";
  static constexpr const char* kTimeHint =
      "←输入时间，例如上午8点35分请输入835，下午4点30请输入1630  请不要输入稀奇古怪的数字  "
      "如：888，因为没有8点88分";
  static constexpr const char* kTimeBalloon =
      "<font>开始和结束时间控制送奶员在线修改订单时间段</font>";

  enum class Press {
    NoRight,         // the role may not change the settings ("权限不够！")
    StartedEditing,  // the boxes are editable now
    Saved,           // stored; the boxes are read-only again
    Refused,         // a value was refused (said); still editing
    Failed,          // the cloud did not store it ("保存失败"); still editing
  };

  explicit CompanyInfo(AppContext& app) : app_(app) {}

  // Pieces 2 to 7 of the session's workhours.
  static CompanySettings fromSession(const Session& session);
  // A time of day as stored ("835", "1630", "0" hours written "0": "030");
  // nothing when the text is not hours 0-23 and minutes 00-59, written as
  // H:MM, HH:MM, HMM or HHMM.
  static std::optional<std::string> normaliseTime(std::string_view text);
  // Trims the values and normalises the times; the reason they can't be
  // stored (what the user is told), or empty when they can.
  static std::string check(CompanySettings& settings);
  // The column's text: "|start|end|name|tel|mail|area|||".
  static std::string workhoursValue(const CompanySettings& settings);

  bool editing() const { return editing_; }
  // The button "修改信息" / "确认信息".
  Press press(CompanySettings& settings);
  // Checks and stores the settings (whatever the editing state).
  Press save(CompanySettings& settings);

 private:
  AppContext& app_;
  bool editing_ = false;
};
