/*
 * Checks, stores and re-reads the station's company settings, which are kept as one "|"-joined
 * text in the session's workhours. The first press only switches editing_ on, and later presses go
 * to save. save checks the role and the values and writes the text through the relay. It then
 * rewrites the session copy, splits it again and notifies listeners, in that order, so that
 * listeners read the new pieces.
 */
#include "station/company_info.h"

#include "data/prompts.h"
#include "data/relay_client.h"
#include "data/text.h"
#include "station/app_context.h"
#include "station/roles.h"

namespace {

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

CompanySettings CompanyInfo::fromSession(const Session& s) {
  return {s.workhoursPiece(2), s.workhoursPiece(3), s.workhoursPiece(4),
          s.workhoursPiece(5), s.workhoursPiece(6), s.workhoursPiece(7)};
}

std::optional<std::string> CompanyInfo::normaliseTime(std::string_view text) {
  // A full-width colon is what a Chinese input method types.
  const std::string t = text::replaceAll(text::trim(std::string(text)), "：", ":");
  std::string hours, minutes;
  // With a colon the text splits there; without one the last two characters are the minutes.
  // "0835" gives hours "08", minutes "35" and returns "835", while "12" has fewer than three
  // characters and fails.
  if (const std::size_t colon = t.find(':'); colon != std::string::npos) {
    hours = t.substr(0, colon);
    minutes = t.substr(colon + 1);
  } else if (t.size() >= 3) {
    hours = t.substr(0, t.size() - 2);
    minutes = t.substr(t.size() - 2);
  }
  if (!allDigits(hours) || hours.size() > 2 || !allDigits(minutes) || minutes.size() != 2) {
    return std::nullopt;
  }
  const int h = std::stoi(hours);
  const int m = std::stoi(minutes);
  if (h > 23 || m > 59) return std::nullopt;
  return std::to_string(h) + minutes;
}

std::string CompanyInfo::check(CompanySettings& s) {
  struct Field {
    std::string* value;
    const char* label;
  };
  const Field fields[] = {{&s.start, "起始时间"}, {&s.end, "结束时间"},  {&s.name, "企业名称"},
                          {&s.tel, "电话"},       {&s.mail, "企业邮箱"}, {&s.area, "配送区域"}};
  // Each value is trimmed back into the caller's settings, so a save stores the trimmed text, and
  // the first field that fails decides the message.
  for (const Field& f : fields) {
    *f.value = text::trim(*f.value);
    if (f.value->empty()) return std::string("请填写") + f.label;
    // "|" separates the settings; a quote or backslash would come back from
    // the sign-in escaped.
    if (f.value->find_first_of("|\"\\") != std::string::npos) {
      return std::string(f.label) + "中不能有“|”、“\"”或“\\”";
    }
  }
  const auto start = normaliseTime(s.start);
  if (!start) return "起始时间不对：请把时和分连起来写，例如8点35分写835，下午4点30分写1630";
  const auto end = normaliseTime(s.end);
  if (!end) return "结束时间不对：请把时和分连起来写，例如8点35分写835，下午4点30分写1630";
  // Stored times are hours times one hundred plus minutes, so integer order is time order (835 <
  // 1630); an equal start and end is refused as well.
  if (std::stoi(*start) >= std::stoi(*end)) return "起始时间必须早于结束时间";
  s.start = *start;
  s.end = *end;
  return {};
}

std::string CompanyInfo::workhoursValue(const CompanySettings& s) {
  return "|" + s.start + "|" + s.end + "|" + s.name + "|" + s.tel + "|" + s.mail + "|" + s.area +
         "|||";
}

CompanyInfo::Press CompanyInfo::press(CompanySettings& settings) {
  if (!mayDo(app_.session().role, Duty::EditCompanyInfo)) {
    app_.prompts().message(kNoRight);
    return Press::NoRight;
  }
  if (!editing_) {
    editing_ = true;
    return Press::StartedEditing;
  }
  // Only a stored save ends editing; a refused or failed save keeps the boxes editable for another
  // try.
  const Press result = save(settings);
  if (result == Press::Saved) editing_ = false;
  return result;
}

CompanyInfo::Press CompanyInfo::save(CompanySettings& settings) {
  if (!mayDo(app_.session().role, Duty::EditCompanyInfo)) {
    app_.prompts().message(kNoRight);
    return Press::NoRight;
  }
  if (const std::string why = check(settings); !why.empty()) {
    app_.prompts().message(why);
    return Press::Refused;
  }
  Session& session = app_.session();
  const std::string value = workhoursValue(settings);
  // The uid goes into the condition without quotes, so it must be all digits before any update is
  // sent.
  if (!isDigits(session.uid) ||
      !app_.relay().update("wz", "eruyi_user", "`workhours`=" + sqlQuote(value),
                           "`uid`=" + session.uid)) {
    app_.prompts().message(kSaveFailed);
    return Press::Failed;
  }
  // The same form the sign-in gives: the value in the quotes of its JSON
  // string, so the pieces keep their numbers.
  session.workhours = "\"" + value + "\"";
  session.splitWorkhours();
  app_.workhoursChanged().notify();
  return Press::Saved;
}
