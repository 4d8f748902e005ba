#include "shell/version_check.h"

#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "data/atomic_file.h"
#include "data/json_reader.h"
#include "data/prompts.h"
#include "data/text.h"
#include "station/account_client.h"
#include "station/settings.h"

namespace {

// The service sends its texts as JSON strings; the program reads them as
// JSON text and drops the first and last character (the quotes).
std::string stripEnds(const std::string& s) {
  return s.size() >= 2 ? s.substr(1, s.size() - 2) : std::string();
}

}  // namespace

std::string runningVersion(const std::string& caption) {
  const std::vector<std::string> pieces = text::splitNonEmpty(caption, "_");
  return pieces.size() >= 2 ? pieces[1] : std::string();
}

VersionCheckResult checkVersion(AccountClient& account, Settings& settings, Prompts& prompts,
                                const std::string& caption, const UpdaterLauncher& launcher) {
  VersionCheckResult result;
  JsonReader reply;
  reply.parse(account.call("ini"));
  const std::string msg = reply.getJson("msg");
  // Only an object naming a version is an answer. An error text in its
  // place (a refused signature when the clock is off) would read as the
  // version "" and offer an update to nothing.
  if (msg.empty() || reply.typeOf("msg") != JsonReader::Object ||
      reply.typeOf("msg.app_bb") != JsonReader::String) {
    prompts.message("没有联网或服务器维护，请稍候重试！");
    result.exitProgram = true;
    return result;
  }

  JsonReader info;
  info.parse(msg);
  result.version = stripEnds(info.getJson("app_bb"));
  if (result.version == runningVersion(caption)) return result;

  if (!prompts.okCancel("软件新版本：" + stripEnds(info.getJson("app_nshow")))) return result;

  settings.set(setting::kUpdateVersion, result.version);
  settings.set(setting::kUpdateAddress, stripEnds(info.getJson("app_nurl")));
  const std::string updater = settings.folder() + "/update.exe";
  // An updater that could not be written or started hands over to nobody:
  // the sign-in goes on as if the update had been declined.
  if (launcher.write && launcher.write(updater) && launcher.start && launcher.start(updater)) {
    result.exitProgram = true;
  }
  return result;
}

UpdaterLauncher programUpdaterLauncher(std::function<std::string()> updaterBytes,
                                       std::string stationFolder, std::string program) {
  UpdaterLauncher launcher;
  launcher.write = [bytes = std::move(updaterBytes)](const std::string& path) {
    const std::string content = bytes ? bytes() : std::string();
    // Only the station's user may run or change what is about to replace
    // the program.
    return !content.empty() && files::writeAtomically(path, content, 0700);
  };
  launcher.start = [home = std::move(stationFolder),
                    program = std::move(program)](const std::string& path) {
    const QStringList args{QStringLiteral("--home"),     QString::fromStdString(home),
                           QStringLiteral("--program"),  QString::fromStdString(program),
                           QStringLiteral("--wait-pid"), QString::number(::getpid())};
    return QProcess::startDetached(QString::fromStdString(path), args);
  };
  return launcher;
}

std::string runningProgramPath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.string();
}
