/*
 * Holds the staff-management rules and their writes to the cloud `staff` table, all going through
 * the AppContext's relay, prompts, session and staff cache. Each write first checks a duty of the
 * session role, then validates the form and, where a post may change, whether the role may appoint
 * station masters or administrators, before sending a statement scoped to this station's rows. A
 * write that succeeds reloads the staff cache, and each cache load that does not fail notifies
 * staffChanged listeners. The list maps a StaffRow to ten grid columns and back, with row 0
 * holding the headers. The batch tools run under the shared progress counter, honour a stop
 * request between rows and count only the rows really stored.
 */
#include "people/staff_admin.h"

#include <algorithm>

#include "data/http_access.h"
#include "data/json_reader.h"
#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "data/text_grid.h"
#include "mall/mall_client.h"
#include "people/staff_names.h"
#include "station/app_context.h"
#include "station/cache_loaders.h"
#include "station/form_checks.h"
#include "station/roles.h"
#include "station/station_rows.h"

namespace {

using station_rows::kDb;
constexpr const char* kTable = "staff";

}  // namespace

StaffAdmin::StaffAdmin(AppContext& app) : app_(app) {}

const std::vector<std::string>& StaffAdmin::posts() {
  // formFault refuses any post not in this list, so adding a post means adding it here.
  static const std::vector<std::string> list = {"配送员", "管理员", "站长", "会计", "订单录入员"};
  return list;
}

bool StaffAdmin::isStaffPost(std::string_view post) {
  const auto& list = posts();
  return std::find(list.begin(), list.end(), post) != list.end();
}

std::optional<std::string> StaffAdmin::postChangeFault(std::string_view role,
                                                       std::string_view stored,
                                                       std::string_view wanted) {
  // An unchanged post always passes, so a role without AppointManagers can still edit the other
  // fields of a station master.
  if (stored == wanted) return std::nullopt;
  auto runsStation = [](std::string_view post) { return post == "站长" || post == "管理员"; };
  // A role without AppointManagers that changes "配送员" to "站长", or "管理员" down to "会计", gets
  // kAppointFault; "配送员" to "会计" passes.
  if ((runsStation(stored) || runsStation(wanted)) && !mayDo(role, Duty::AppointManagers))
    return std::string(kAppointFault);
  return std::nullopt;
}

bool StaffAdmin::checkPostChange(const std::string* id, const std::string& wanted) {
  const std::string& role = app_.session().role;
  // Who may appoint anyone needs no look at the stored post.
  if (mayDo(role, Duty::AppointManagers)) return true;
  std::string stored;
  // With no id (adding), the stored post stays empty and only the wanted post decides.
  if (id) {
    const RelayRead read =
        app_.relay().query(kDb, kTable, "`post`", station_rows::ownIdCondition(app_, kTable, *id));
    if (!read) {
      app_.prompts().message("网络或服务器错误");
      return false;
    }
    // The last non-empty row of the reply gives the stored post; an empty reply leaves it empty.
    for (auto& row : RelayClient::splitReply(read.text))
      if (!row.empty()) stored = row[0];
  }
  if (auto fault = postChangeFault(role, stored, wanted)) {
    app_.prompts().message(*fault);
    return false;
  }
  return true;
}

const std::vector<std::string>& StaffAdmin::vipLevels() {
  static const std::vector<std::string> list = {"VIP", "1", "2", "3"};
  return list;
}

bool StaffAdmin::mayManage(std::string_view role) { return mayDo(role, Duty::ManageStaff); }

bool StaffAdmin::mayManage() const { return mayManage(app_.session().role); }

bool StaffAdmin::checkPermission() {
  if (mayManage()) return true;
  station_rows::warnNoRight(app_.prompts());
  return false;
}

// ---- the list ---------------------------------------------------------------

std::vector<std::string> StaffAdmin::columns() {
  return {"ID",       "姓名",     "职务", "余额",    "电话",
          "配送区域", "证件号码", "密码", "VIP等级", "商城员工ID"};
}

std::vector<std::string> StaffAdmin::listRow(const StaffRow& s) {
  // The password column shows the mask only when a digest is stored, never the digest itself.
  const std::string pass = s.pass.empty() ? std::string() : std::string(kPasswordMask);
  return {s.id, s.name, s.post, s.pay, s.tel, s.address, s.cer, pass, s.vip, s.shop_staff_id};
}

std::optional<StaffRow> StaffAdmin::rowOf(const TextGrid& list, int row) {
  // Row 0 is the header row; a current row of 0 or past the end gives no member.
  if (row < 1 || row >= list.rowCount()) return std::nullopt;
  auto c = [&](int column) { return list.cell(row, column); };
  // A row rebuilt from the list carries what the list shows, so its pass is the mask or empty, not
  // the stored digest.
  return StaffRow{c(0), c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(8), c(9)};
}

std::optional<StaffRow> StaffAdmin::selectedRow(const TextGrid& list) {
  return rowOf(list, list.currentRow());
}

void StaffAdmin::fillList(TextGrid& list, const std::string& filter) const {
  // Headers are set only on a grid that has no columns yet; later fills keep them.
  if (list.columnCount() == 0) list.setHeaders(columns());
  list.setRowCount(1);
  const auto staff = app_.staffCache().snapshot();
  // The filter is trimmed, and an empty filter keeps every member; "138" matches any name or phone
  // containing 138 but an id only if it is exactly "138".
  const std::string wanted = text::trim(filter);
  for (const StaffRow& s : *staff) {
    // "查找" finds a staff member by id (exactly), or by a part of the name
    // or the phone number.
    if (!wanted.empty() && s.id != wanted && s.name.find(wanted) == std::string::npos &&
        s.tel.find(wanted) == std::string::npos) {
      continue;
    }
    list.addRow(listRow(s));
  }
}

// ---- the edit window ------------------------------------------------------------

StaffForm StaffAdmin::formFor(const std::optional<StaffRow>& selected, bool modify) {
  StaffForm f;
  // "添加" starts from an empty form: a copy of the selected person (with
  // their 工号) invited saving the same person twice.
  if (!selected || !modify) return f;
  const StaffRow& s = *selected;
  f.id = s.id;
  f.name = s.name;
  f.post = s.post;
  f.pay = s.pay;
  f.tel = s.tel;
  f.address = s.address;
  f.cer = s.cer;
  // On modify the password field starts as the mask, which modifyDigest reads as keeping the
  // stored password.
  if (modify) f.password = kPasswordMask;
  f.vip = s.vip;
  f.mallId = s.shop_staff_id;
  return f;
}

std::string StaffAdmin::addDigest(std::string_view typed) {
  // Stored exactly as sign-in will check it: a password typed with blanks
  // around it could otherwise never be used.
  return text::md5Hex(text::toGbk(text::trim(typed)));
}

std::optional<std::string> StaffAdmin::formFault(const StaffForm& f) {
  using K = FieldRule::Kind;
  auto fault = checkForm({
      {{"姓名", K::Text, true, 100}, f.name},
      {{"职务", K::Text, true, 50}, f.post},
      {{"余额", K::Money, false, 50}, f.pay},
      {{"电话", K::Phone, false, 50}, f.tel},
      {{"住址", K::Text, false, 255}, f.address},
      {{"证件", K::Text, false, 50}, f.cer},
      {{"VIP", K::Text, false, 20}, f.vip},
      {{"商城ID", K::Digits, false, 50}, f.mallId},
  });
  if (fault) return fault;
  // The post is checked against the list only after checkForm passes, so checkForm's message comes
  // first.
  if (!isStaffPost(f.post)) return std::string(kPostFault);
  return std::nullopt;
}

std::optional<std::string> StaffAdmin::modifyDigest(std::string_view field) {
  if (field == kPasswordMask) return std::nullopt;
  // Any text other than the mask is trimmed, converted to GBK and hashed as in addDigest, and
  // replaces the stored password.
  return text::md5Hex(text::toGbk(text::trim(field)));
}

const std::string& StaffAdmin::initialPassword() const {
  return app_.deployment().initialStaffPassword;
}

std::string StaffAdmin::initialDigest() const { return addDigest(initialPassword()); }

CacheLoad StaffAdmin::reloadCache() {
  const CacheLoad load = loadStaffCache(app_.relay(), app_.session().user, app_.staffCache());
  // An empty load also notifies, so listeners see a station with no staff.
  if (load != CacheLoad::Failed) app_.staffChanged().notify();
  return load;
}

StaffAdmin::Outcome StaffAdmin::add(StaffForm& form) {
  if (!checkPermission()) return Outcome::Refused;
  if (auto fault = formFault(form)) {
    app_.prompts().message(*fault);
    return Outcome::Refused;
  }
  if (!checkPostChange(nullptr, form.post)) return Outcome::Refused;
  // An empty balance is stored as "0"; the form is changed in place, so the caller sees it.
  if (form.pay.empty()) form.pay = "0";
  // The id is NULL so the database assigns it; `milkuser` holds the signed-in user, the column
  // newestId reads the new id back by.
  const std::string statement =
      "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, `pass`, "
      "`milkuser`, `vip`, `shop_staff_id`) VALUES (NULL, " +
      sqlQuote(form.name) + ", " + sqlQuote(form.post) + ", " + sqlQuote(form.pay) + ", " +
      sqlQuote(form.tel) + ", " + sqlQuote(form.address) + ", " + sqlQuote(form.cer) + ", " +
      sqlQuote(addDigest(form.password)) + ", " + sqlQuote(app_.session().user) + ", " +
      sqlQuote(form.vip) + ", " + sqlQuote(form.mallId) + "); ";
  if (!station_rows::insert(app_, statement)) return Outcome::Failed;
  // A cache reload that fails does not undo the insert; the add still counts as done.
  reloadCache();
  // An id that could not be read (said) leaves the form's id empty.
  form.id = station_rows::newestId(app_, kTable, "milkuser").value_or("");
  return Outcome::Done;
}

StaffAdmin::Outcome StaffAdmin::modify(const StaffForm& form,
                                       const std::optional<StaffRow>& selected) {
  if (!checkPermission()) return Outcome::Refused;
  const auto id = station_rows::idToModify(app_.prompts(), selected.has_value(), form.id, "工号");
  if (!id) return Outcome::Refused;
  if (auto fault = formFault(form)) {
    app_.prompts().message(*fault);
    return Outcome::Refused;
  }
  // The typed id may name another station's staff member: not ours to change.
  if (!station_rows::checkOwnRow(app_, kTable, *id, "本站没有工号为" + *id + "的员工")) {
    return Outcome::Refused;
  }
  // With the id, the stored post is read so that only a real change of post is checked.
  if (!checkPostChange(&*id, form.post)) return Outcome::Refused;
  std::string assignments = "`name`=" + sqlQuote(form.name) + ", `post`=" + sqlQuote(form.post) +
                            ", `pay`=" + sqlQuote(form.pay) + ", `tel`=" + sqlQuote(form.tel) +
                            ", `address`=" + sqlQuote(form.address) +
                            ", `cer`=" + sqlQuote(form.cer) + ", `vip`=" + sqlQuote(form.vip) +
                            ", `shop_staff_id`=" + sqlQuote(form.mallId);
  // The `pass` assignment is added only when the field no longer holds the mask.
  const auto digest = modifyDigest(form.password);
  if (digest) assignments += ", `pass`=" + sqlQuote(*digest);
  // ownIdCondition limits the update to this station's row with that id.
  if (!app_.relay().update(kDb, kTable, assignments,
                           station_rows::ownIdCondition(app_, kTable, *id)))
    return Outcome::Failed;
  reloadCache();
  return Outcome::Done;
}

StaffAdmin::Outcome StaffAdmin::remove(const std::optional<StaffRow>& selected) {
  if (!checkPermission()) return Outcome::Refused;
  // With no selection the question is empty and removeSelected gets no id.
  const std::string question =
      selected ? "确定要删除员工【" + selected->name + "】吗？" : std::string();
  const Outcome removed =
      station_rows::removeSelected(app_, kTable, selected ? &selected->id : nullptr, question);
  // When the delete succeeded but the cache could not be reloaded, the member is dropped from the
  // cached rows directly so the list no longer shows them.
  if (removed == Outcome::Done && reloadCache() == CacheLoad::Failed)
    station_rows::forgetRow(app_.staffCache(), selected->id);
  return removed;
}

StaffAdmin::Outcome StaffAdmin::resetPassword(const std::optional<StaffRow>& selected) {
  // Anyone else could reset the station master's password and sign in as
  // the station master.
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::ResetStaffPassword)) {
    return Outcome::Refused;
  }
  if (!selected) {
    app_.prompts().message("请在列表框中选择要恢复密码的员工");
    return Outcome::Refused;
  }
  // A non-numeric id is refused without a message.
  if (!isDigits(selected->id)) return Outcome::Refused;
  if (!station_rows::checkOwnRow(app_, kTable, selected->id,
                                 "本站没有工号为" + selected->id + "的员工")) {
    return Outcome::Refused;
  }
  // The stored digest is made as addDigest makes it, so sign-in accepts the initial password as
  // shown in the message.
  if (!app_.relay().update(kDb, kTable, "`pass`=" + sqlQuote(initialDigest()),
                           station_rows::ownIdCondition(app_, kTable, selected->id))) {
    return Outcome::Failed;
  }
  app_.prompts().message("已恢复原始密码：" + initialPassword());
  reloadCache();
  return Outcome::Done;
}

// ---- delivery staff for a new station ----------------------------------------------

std::optional<int> StaffAdmin::generationCount(std::string_view answer) {
  // Leading zeros are ignored and at most three significant digits are allowed before the
  // comparison with kMaxGenerated: "0045" gives 45, "000" gives 0, "1000" gives nothing.
  if (!isDigits(answer)) return std::nullopt;
  const std::size_t first = answer.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  if (answer.size() - first > 3) return std::nullopt;
  const int n = static_cast<int>(station_rows::wholeNumber(std::string(answer.substr(first))));
  if (n > kMaxGenerated) return std::nullopt;
  return n;
}

std::string StaffAdmin::stationPlace() {
  HttpRequest req;
  req.url = app_.deployment().ipLookupBase + "/where";
  const std::string page = app_.http().request(req);
  // The place is the text between two markers of the lookup page.
  return text::textBetween(page, "所在地理位置：<code>", "</code></p><p>GeoIP:");
}

int StaffAdmin::offerGeneration() {
  if (!mayDo(app_.session().role, Duty::StaffBatchTools)) return 0;
  // Only a station that really has no staff: an empty cache may also come
  // from a read that failed, so the cloud is asked again.
  if (app_.staffCache().size() != 0 || reloadCache() != CacheLoad::Empty) return 0;
  const auto answer =
      app_.prompts().input("是否批量生成配送员？最大支持批量生成300人", "还没有员工", "0");
  // A cancelled prompt and an answer of 0 both end without a message.
  if (!answer) return 0;
  const auto n = generationCount(*answer);
  if (!n) {
    app_.prompts().message("数字有误！");
    return 0;
  }
  if (*n == 0) return 0;
  const int stored = generate(*n, stationPlace());
  // The message counts the rows really stored.
  if (stored == 0) {
    app_.prompts().message("生成配送员失败，请检查网络后重试");
    return 0;
  }
  std::string notStored;
  // With n 10 and stored 7, the message says 3 were not generated when the user stopped, otherwise
  // that 3 could not be saved.
  if (stored < *n) {
    const std::string rest = std::to_string(*n - stored);
    notStored = app_.progress().stopRequested() ? "（已停止，其余" + rest + "个没有生成）"
                                                : "（" + rest + "个未能保存）";
  }
  app_.prompts().message("自动生成" + std::to_string(stored) + "个配送员" + notStored +
                         "，初始密码" + initialPassword() +
                         "，配送员可以在商城员工站点用手机号码登录，登录后请修改密码。");
  reloadCache();
  return stored;
}

int StaffAdmin::generate(int n, const std::string& place) {
  // Every generated member shares this tail: post 配送员, balance 0, a fixed phone and id number, the
  // looked-up place as address, the initial password's digest, the signed-in user and VIP level 1;
  // only the name 配送员1..配送员n differs.
  const std::string tail = ", '配送员', '0', '13900000000', " + sqlQuote(place) +
                           ", '320000000000000000', " + sqlQuote(initialDigest()) + ", " +
                           sqlQuote(app_.session().user) + ", '1'); ";
  // Stopping half-way keeps the members stored so far, and the message
  // counts them.
  ProgressCounter& progress = app_.progress();
  const ProgressCounter::Run step(progress, n, "正在生成配送员", true);
  int stored = 0;
  for (int i = 1; i <= n; ++i) {
    // The counter shows i - 1 rows done before the stop check, so a stop keeps the count of rows
    // already tried.
    progress.set(i - 1, "正在生成配送员：配送员" + std::to_string(i));
    if (progress.stopRequested()) break;
    const std::string statement =
        "INSERT INTO `staff` (`id`, `name`, `post`, `pay`, `tel`, `address`, `cer`, `pass`, "
        "`milkuser`, `vip`) VALUES (NULL, " +
        sqlQuote("配送员" + std::to_string(i)) + tail;
    // A failed insert is not counted but does not end the loop.
    if (app_.relay().execute(kDb, statement)) ++stored;
  }
  return stored;
}

// ---- mall ids ---------------------------------------------------------------------

std::string StaffAdmin::lookupMallId(const std::string& tel) {
  MallClient mall(app_.http(), app_.deployment().mallBase, app_.mall());
  // A mall id is a number. Anything else (the mall's sign-in page when the
  // session has run out, an error page) is no answer, so it never ends up
  // stored as somebody's mall id.
  const std::string answer = text::trim(mall.lookupStaffMallId(tel));
  return isDigits(answer) ? answer : std::string();
}

StaffAdmin::MatchCount StaffAdmin::matchMallIds(TextGrid& list, const std::string& filter) {
  MatchCount count;
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::StaffBatchTools)) return count;
  // The members are taken from the list before the first lookup, and their
  // ids found again afterwards: the list may be refilled meanwhile.
  std::vector<StaffRow> members;
  // r runs over the data rows only, where rowOf always returns a row.
  for (int r = 1; r < list.rowCount(); ++r) members.push_back(*rowOf(list, r));
  ProgressCounter& progress = app_.progress();
  const ProgressCounter::Run step(progress, static_cast<long>(members.size()), "正在获取商城员工ID",
                                  true);
  std::size_t done = 0;
  for (; done < members.size(); ++done) {
    const StaffRow& s = members[done];
    progress.set(static_cast<long>(done), "正在获取商城员工ID：" + s.name);
    if (progress.stopRequested()) break;
    const std::string mallId = lookupMallId(s.tel);
    if (mallId.empty()) {
      ++count.unmatched;
      continue;
    }
    // Every list row with the member's id gets the mall id in column 9, whether or not the cloud
    // update below succeeds.
    for (int r = 1; r < list.rowCount(); ++r) {
      if (list.cell(r, 0) == s.id) list.setCell(r, 9, mallId);
    }
    // Only numeric ids are written; a non-numeric id or a failed write counts as unmatched
    // although the list already shows the mall id.
    if (isDigits(s.id) && app_.relay().update(kDb, kTable, "`shop_staff_id`=" + sqlQuote(mallId),
                                              station_rows::ownIdCondition(app_, kTable, s.id))) {
      ++count.matched;
    } else {
      ++count.unmatched;
    }
  }
  // Those not asked because the user stopped count as not matched.
  count.unmatched += static_cast<int>(members.size() - done);
  app_.prompts().message("获取到" + std::to_string(count.matched) + "个商城ID，未获取商城ID的有" +
                         std::to_string(count.unmatched) +
                         "个，请检查员工是否在商城注册，然后手动修改！");
  reloadCache();
  // The refill replaces the list from the reloaded cache, so column 9 then shows what was really
  // stored.
  fillList(list, filter);
  return count;
}

// ---- batch tools -------------------------------------------------------------------

int StaffAdmin::batchRename(std::mt19937& rng) {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::StaffBatchTools)) return 0;
  const auto staff = app_.staffCache().snapshot();
  ProgressCounter& progress = app_.progress();
  const ProgressCounter::Run step(progress, static_cast<long>(staff->size()), "正在批量改名", true);
  int stored = 0;
  long done = 0;
  for (const StaffRow& s : *staff) {
    // The counter advances for every member, including those skipped for a non-numeric id.
    progress.set(done++);
    if (progress.stopRequested()) break;
    if (!isDigits(s.id)) continue;
    const std::string name = staff_names::randomName(rng);
    // Each member gets its own draw from the generator, so names can repeat.
    if (app_.relay().update(kDb, kTable, "`name`=" + sqlQuote(name),
                            station_rows::ownIdCondition(app_, kTable, s.id)))
      ++stored;
  }
  // The cache is reloaded only when at least one name was stored.
  if (stored > 0) reloadCache();
  return stored;
}

int StaffAdmin::batchRename() {
  std::random_device seed;
  // Seeded from random_device, so each run renames differently; the overload taking a generator
  // lets the names be repeated.
  std::mt19937 rng(seed());
  return batchRename(rng);
}

bool StaffAdmin::isManagementPost(std::string_view post) {
  return post == "站长" || post == "管理员" || post == "会计" || post == "订单录入员";
}

int StaffAdmin::batchModify() {
  if (!checkDuty(app_.prompts(), app_.session().role, Duty::StaffBatchTools)) return 0;
  HttpRequest req;
  req.url = app_.deployment().ipLookupBase + "/service/getIpInfo2.php?ip=myip";
  JsonReader json;
  // Without an answer there is no address to give; nothing is overwritten.
  if (!json.parse(app_.http().request(req))) return 0;
  // The address is the region followed by the city, without a separator.
  const std::string address = json.getText("data.region") + json.getText("data.city");
  const auto staff = app_.staffCache().snapshot();
  ProgressCounter& progress = app_.progress();
  const ProgressCounter::Run step(progress, static_cast<long>(staff->size()), "正在批量修改", true);
  int stored = 0;
  long long i = 0;
  for (const StaffRow& s : *staff) {
    progress.set(static_cast<long>(i));
    if (progress.stopRequested()) break;
    // i counts every member reached, skipped ones included, so the third member of the snapshot
    // gets 17080000003 even if the first two kept their phone.
    ++i;
    if (!isDigits(s.id)) continue;
    // Only the delivery staff: the station master, the administrators, the
    // accountant, the clerk and whoever is signed in keep their post and
    // phone.
    if (isManagementPost(s.post) || s.id == app_.session().staff.id) continue;
    const std::string assignments =
        "`post`='配送员', `tel`=" + sqlQuote(std::to_string(17080000000LL + i)) +
        ", `address`=" + sqlQuote(address);
    if (app_.relay().update(kDb, kTable, assignments,
                            station_rows::ownIdCondition(app_, kTable, s.id)))
      ++stored;
  }
  // The cache is reloaded only when at least one row was stored.
  if (stored > 0) reloadCache();
  return stored;
}
