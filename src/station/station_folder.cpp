#include "station/station_folder.h"

#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "data/deployment.h"
#include "data/retail_database.h"

namespace fs = std::filesystem;

namespace station {

std::string defaultHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/milkstation";
  const char* home = std::getenv("HOME");
  const std::string base = home && *home ? std::string(home) : std::string("/tmp");
  return base + "/.local/share/milkstation";
}

std::string homeFromArguments(const std::vector<std::string>& args) {
  std::string home;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--home" && i + 1 < args.size()) {
      home = args[++i];
    } else if (args[i].rfind("--home=", 0) == 0) {
      home = args[i].substr(7);
    }
  }
  if (home.empty()) return defaultHome();
  std::error_code ec;
  const fs::path abs = fs::absolute(home, ec);
  return ec ? home : abs.lexically_normal().string();
}

const std::vector<std::string>& firstStartFolders() {
  static const std::vector<std::string> folders = {
      "date", "date/back", "temp", "image", "lxdz", "Skin/VistaSimpleAero", "mp3"};
  return folders;
}

int installMissingFiles(const QString& from, const std::string& to) {
  int copied = 0;
  const QDir root(from);
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString relative = root.relativeFilePath(source);
    const QString target = QString::fromStdString(to) + "/" + relative;
    if (QFileInfo::exists(target)) continue;
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!QFile::copy(source, target)) continue;
    // Files copied out of the resources come out read-only.
    QFile::setPermissions(
        target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ++copied;
  }
  return copied;
}

std::string deploymentPath(const std::string& home) { return home + "/deployment.ini"; }

bool layDownStationFolder(const std::string& home, std::string* error) {
  std::error_code ec;
  fs::create_directories(home, ec);
  if (ec || !fs::is_directory(home)) {
    if (error) *error = "cannot create the station folder " + home + ": " + ec.message();
    return false;
  }
  for (const std::string& sub : firstStartFolders())
    fs::create_directories(fs::path(home) / sub, ec);
  installMissingFiles(QStringLiteral(":/install"), home);
  // The retail database as installed: an empty one with its tables, and the
  // same file as the backup copy that replaces a damaged database.
  const std::string retail = RetailDatabase::pathIn(home);
  const std::string retailBackup = RetailDatabase::backupPathOf(retail);
  if (!fs::exists(retailBackup)) RetailDatabase::createFile(retailBackup);
  if (!fs::exists(retail) && fs::exists(retailBackup)) fs::copy_file(retailBackup, retail, ec);
  const std::string deployment = deploymentPath(home);
  if (!fs::exists(deployment)) Deployment{}.save(deployment);
  return true;
}

bool enterStationFolder(const std::string& home, std::string* error) {
  if (!layDownStationFolder(home, error)) return false;
  if (::chdir(home.c_str()) != 0) {
    if (error) *error = "cannot change to the station folder " + home;
    return false;
  }
  return true;
}

}  // namespace station
