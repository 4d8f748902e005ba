#include "station/station_folder.h"

#include <pwd.h>
#include <sys/stat.h>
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
  // Without HOME the user's own home folder from the user database; never a
  // folder everyone can write to, where another user could create the
  // station folder first.
  const char* home = std::getenv("HOME");
  std::string base = home && *home == '/' ? std::string(home) : std::string();
  if (base.empty()) {
    const passwd* pw = ::getpwuid(::getuid());
    if (pw && pw->pw_dir && *pw->pw_dir == '/') base = pw->pw_dir;
  }
  if (base.empty()) return {};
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
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    ++copied;
  }
  return copied;
}

std::string deploymentPath(const std::string& home) { return home + "/deployment.ini"; }

namespace {

// Takes the group's and others' rights away from everything in the folder
// that belongs to this user (folders and files of older versions, made with
// a looser umask); links are left alone.
void keepToOwner(const std::string& home) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(home, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) {
      ::chmod(it->path().c_str(), st.st_mode & 07700);
    }
  }
}

}  // namespace

bool layDownStationFolder(const std::string& home, std::string* error) {
  if (home.empty()) {
    if (error) *error = "no station folder: HOME is not set; start with --home DIR";
    return false;
  }
  std::error_code ec;
  fs::create_directories(home, ec);
  struct stat st {};
  if (ec || ::stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "cannot create the station folder " + home + ": " + ec.message();
    return false;
  }
  // The folder holds customers' names, phones and addresses: it must be
  // this user's own and closed to everyone else.
  if (st.st_uid != ::geteuid()) {
    if (error) *error = "the station folder " + home + " belongs to another user";
    return false;
  }
  if ((st.st_mode & 0777) != 0700 && ::chmod(home.c_str(), 0700) != 0) {
    if (error) *error = "cannot make the station folder " + home + " private";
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
  keepToOwner(home);
  return true;
}

bool enterStationFolder(const std::string& home, std::string* error) {
  // Whatever the program creates from now on (SQLite databases and their
  // journals, record files, day files, exports) is its user's alone.
  ::umask(077);
  if (!layDownStationFolder(home, error)) return false;
  if (::chdir(home.c_str()) != 0) {
    if (error) *error = "cannot change to the station folder " + home;
    return false;
  }
  return true;
}

}  // namespace station
