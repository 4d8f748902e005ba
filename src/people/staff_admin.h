// The station's staff: the cloud table `staff` of the shared database, kept
// in the staff cache. Adding, modifying, deleting, password resets, the batch
// generation of delivery staff for a new station and the matching of staff
// with their mall accounts. Every statement is limited to the own station
// (`milkuser` = the signed-in account) or to one row by its numeric id.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "station/caches.h"
#include "station/station_rows.h"

class AppContext;
class TextGrid;

// The fields of the staff edit window "添加（修改）员工".
struct StaffForm {
  std::string id;        // "工号："
  std::string name;      // "姓名："
  std::string post;      // "职务："
  std::string pay;       // "余额："
  std::string tel;       // "电话："
  std::string address;   // "住址："
  std::string cer;       // "证件："
  std::string password;  // "密码：" (in modify mode it starts as the mask)
  std::string vip;       // "VIP："
  std::string mallId;    // "商城ID："
};

class StaffAdmin {
 public:
  using Outcome = station_rows::Outcome;

  explicit StaffAdmin(AppContext& app);

  // The choices of the edit window.
  static const std::vector<std::string>& posts();  // 配送员, 管理员, 站长, 会计, 订单录入员
  // One of the five posts a staff row may hold. "超级管理员" is not one: it
  // is the account holder's, never a staff member's.
  static bool isStaffPost(std::string_view post);
  // Why `role` may not change a staff row's post from `stored` (empty on add)
  // to `wanted`: giving or taking the posts 站长 and 管理员 is for the
  // account holder and the station master. Nothing when it may.
  static std::optional<std::string> postChangeFault(std::string_view role, std::string_view stored,
                                                    std::string_view wanted);
  static constexpr const char* kAppointFault = "只有超级管理员和站长可以任免站长和管理员";
  static constexpr const char* kPostFault = "职务只能是配送员、管理员、站长、会计或订单录入员";
  static const std::vector<std::string>& vipLevels();  // VIP, 1, 2, 3
  // Adding, modifying and deleting staff need one of 超级管理员, 站长, 管理员.
  static bool mayManage(std::string_view role);
  bool mayManage() const;

  // ---- the staff list (view 3 of the base-data window) ---------------------
  static std::vector<std::string> columns();
  // One list row per cached staff member, in cache order; an empty cache
  // entry (a row the relay sent with a field missing) gives an empty row.
  static std::vector<std::string> listRow(const StaffRow& staff);
  // The staff member of a list row (1..n); nothing for row 0 or outside.
  static std::optional<StaffRow> rowOf(const TextGrid& list, int row);
  // The list's current row as a staff member, if a data row is current.
  static std::optional<StaffRow> selectedRow(const TextGrid& list);
  // Refills the list's data rows from the cache: every row when the filter
  // is empty, else the rows whose id equals it, or whose name or phone
  // contains it.
  void fillList(TextGrid& list, const std::string& filter = "") const;

  // ---- the edit window ------------------------------------------------------
  // The fields a selected row puts into the window in modify mode, with the
  // mask as password; add mode starts empty.
  static StaffForm formFor(const std::optional<StaffRow>& selected, bool modify);
  // Passwords are kept as the MD5 of their GBK bytes (as staff sign-in
  // checks them), 32 lower-case hex digits, of the text without the blanks
  // at both ends, since sign-in trims what is typed. The digest never leaves
  // the program: the list and the edit window show kPasswordMask instead (an
  // MD5 of a short password is reversed in no time). On modify a field still
  // showing the mask keeps the stored digest (nothing).
  static constexpr const char* kPasswordMask = "******";
  static std::string addDigest(std::string_view typed);
  static std::optional<std::string> modifyDigest(std::string_view field);
  // The digest of the deployment's initial staff password.
  std::string initialDigest() const;
  const std::string& initialPassword() const;

  // What is wrong with the form ("姓名不能为空", "余额只能是数字，最多两位小数",
  // "电话只能是数字", "住址最多 255 个字", ...), field by field; nothing when
  // it may be saved.
  static std::optional<std::string> formFault(const StaffForm& form);

  // Save in add mode. On success the cache is reloaded and form.id becomes
  // the new staff member's id (empty, after saying so, when it could not be
  // read); on failure "添加失败".
  Outcome add(StaffForm& form);
  // Save in modify mode: the row whose id is the form's "工号：" text. A
  // relay failure is not reported; an id that is not digits is refused
  // before any statement is built.
  Outcome modify(const StaffForm& form, const std::optional<StaffRow>& selected);
  // Toolbar "删除": the selected row, without asking; "成功删除".
  Outcome remove(const std::optional<StaffRow>& selected);
  // "恢复原始密码": "已恢复原始密码：" + the initial password.
  Outcome resetPassword(const std::optional<StaffRow>& selected);

  // ---- delivery staff for a new station ---------------------------------------
  // The answer to "是否批量生成配送员？...": digits only and at most 300.
  static std::optional<int> generationCount(std::string_view answer);
  static constexpr int kMaxGenerated = 300;
  // The station's place from the IP-location page (empty when not found).
  std::string stationPlace();
  // When the cache is empty, asks how many delivery staff to generate and
  // generates them (配送员1..n). Returns how many were stored.
  int offerGeneration();
  // Stores n delivery staff with the placeholder phone and identity numbers
  // and the initial password; returns how many inserts succeeded.
  int generate(int n, const std::string& place);

  // ---- mall ids --------------------------------------------------------------
  // The mall id of a mobile number (empty when the mall does not know it).
  std::string lookupMallId(const std::string& tel);
  struct MatchCount {
    int matched = 0;
    int unmatched = 0;
  };
  // "自动配对商城员工ID": every list row in order; a found id is written into
  // the row's "商城员工ID" cell and stored. Then the message, the cache
  // reload and the list refill.
  MatchCount matchMallIds(TextGrid& list, const std::string& filter = "");

  // ---- batch tools of the main window ------------------------------------------
  // Every cached staff member gets a random name; returns the rows stored.
  int batchRename(std::mt19937& rng);
  int batchRename();
  // Every cached delivery staff member (not the management posts, not the
  // one signed in) becomes a 配送员 with the phone number 17080000000 + i
  // (i in cache order) and the station's region and city as address.
  // Returns the rows changed.
  int batchModify();
  // 站长, 管理员, 会计, 订单录入员 (a row saved as anything else, even
  // "超级管理员", is none of them).
  static bool isManagementPost(std::string_view post);

  // Loads the cache again.
  CacheLoad reloadCache();

 private:
  bool checkPermission();
  // postChangeFault for the signed-in role, told to the user; on modify the
  // stored post is read from the cloud first (a failed read refuses).
  bool checkPostChange(const std::string* id, const std::string& wanted);

  AppContext& app_;
};
