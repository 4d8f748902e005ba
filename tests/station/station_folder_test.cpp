/*
 * Checks how the station's home folder is found, laid down and entered. Laying it down must create
 * the subfolders and the deployment file, leave an existing deployment file as it is, and close
 * the folder and everything under it to group and others. Installing copies only the files the
 * target lacks and returns how many it copied. Entering must change into the folder and make later
 * files owner-only. The home comes from a --home argument, otherwise from XDG_DATA_HOME, HOME or
 * the password entry. modeOf and openToOthers supply the permission bits the assertions compare.
 */
#include "station/station_folder.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "data/deployment.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  // lstat reads a symlink's own mode rather than its target's. 07777 on failure makes a missing
  // entry count as open to others and never equal 0600 or 0700. For example, a 0644 file gives
  // 0644 & 077 = 044, which is non-zero, so it is listed.
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 07777;
}

// Every entry under the folder that the group or others could reach.
std::vector<std::string> openToOthers(const fs::path& home) {
  std::vector<std::string> open;
  // The recursive iterator yields only what is under home, so home's own mode is checked here.
  if (modeOf(home) & 077) open.push_back(home.string());
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    if (modeOf(e.path()) & 077) open.push_back(e.path().string());
  }
  return open;
}

TEST(StationFolder, FirstStartLaysDownTheFolders) {
  TempDir dir;
  const std::string home = (dir / "station").string();
  std::string error;
  ASSERT_TRUE(station::layDownStationFolder(home, &error)) << error;
  for (const char* sub :
       {"date", "date/back", "temp", "image", "lxdz", "Skin/VistaSimpleAero", "mp3"})
    EXPECT_TRUE(fs::is_directory(fs::path(home) / sub)) << sub;

  const std::string deployment = station::deploymentPath(home);
  EXPECT_EQ(modeOf(deployment), 0600u);
  // The folder, its database and the installed files are the user's alone,
  // whatever the umask the program was started with.
  EXPECT_EQ(modeOf(home), 0700u);
  EXPECT_EQ(modeOf(fs::path(home) / "date/dat.mdb"), 0600u);
  EXPECT_EQ(openToOthers(home), std::vector<std::string>{});
  Deployment d;
  d.relayKey = "changed";
  // relayKey is set to something else first, so matching the default afterwards shows the value
  // was read from the freshly written file.
  ASSERT_TRUE(d.load(deployment));
  EXPECT_EQ(d.relayKey, Deployment{}.relayKey);

  // A second start keeps what the station changed.
  writeFileBytes(deployment, "[deployment]\ndb_port=4406\n");
  // The second call runs on an existing deployment file that holds only db_port=4406; reading 4406
  // back shows it was not rewritten.
  ASSERT_TRUE(station::layDownStationFolder(home));
  Deployment again;
  ASSERT_TRUE(again.load(deployment));
  EXPECT_EQ(again.dbPort, 4406);
}

TEST(StationFolder, AnOlderOpenFolderIsClosedToOthers) {
  TempDir dir;
  const fs::path home = dir / "station";
  fs::create_directories(home / "lxdz");
  writeFileBytes(home / "lxdz/customers.dat", "names, phones, addresses");
  // This sets home to 0755 and the record file to 0644, as an older, readable layout would have
  // them.
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(home / "lxdz/customers.dat", fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
  std::string error;
  ASSERT_TRUE(station::layDownStationFolder(home.string(), &error)) << error;
  EXPECT_EQ(modeOf(home), 0700u);
  EXPECT_EQ(modeOf(home / "lxdz/customers.dat"), 0600u);
  EXPECT_EQ(openToOthers(home), std::vector<std::string>{});
  // Only the permissions change; the contents stay as they were.
  EXPECT_EQ(readFileBytes(home / "lxdz/customers.dat"), "names, phones, addresses");

  // An empty home is refused, and the message points at the --home option.
  EXPECT_FALSE(station::layDownStationFolder("", &error));
  EXPECT_NE(error.find("--home"), std::string::npos) << error;
}

TEST(StationFolder, InstallsMissingFilesOnly) {
  TempDir src, dst;
  fs::create_directories(src / "Skin/VistaSimpleAero");
  fs::create_directories(src / "mp3");
  writeFileBytes(src / "Skin/VistaSimpleAero/Skin-1.bmp", "BM-new");
  writeFileBytes(src / "mp3/order_tip.mp3", "ID3-new");
  fs::create_directories(dst / "mp3");
  writeFileBytes(dst / "mp3/order_tip.mp3", "the station's own sound");

  // One file is copied, because the skin image is missing while mp3/order_tip.mp3 already exists.
  // The second call finds nothing missing and returns 0.
  EXPECT_EQ(station::installMissingFiles(QString::fromStdString(src.str()), dst.str()), 1);
  EXPECT_EQ(readFileBytes(dst / "Skin/VistaSimpleAero/Skin-1.bmp"), "BM-new");
  EXPECT_EQ(readFileBytes(dst / "mp3/order_tip.mp3"), "the station's own sound");
  EXPECT_EQ(station::installMissingFiles(QString::fromStdString(src.str()), dst.str()), 0);
}

TEST(StationFolder, EnteringMakesItTheCurrentDirectory) {
  TempDir dir;
  const fs::path before = fs::current_path();
  const std::string home = (dir / "h").string();
  // Under umask 022 alone, SQLite would create its file as 0644. The 0600 expected below therefore
  // has to come from enterStationFolder, not from this umask.
  const mode_t umaskBefore = ::umask(022);
  ASSERT_TRUE(station::enterStationFolder(home));
  EXPECT_EQ(fs::current_path(), fs::canonical(home));
  EXPECT_TRUE(fs::is_directory("lxdz"));  // relative paths now land inside
  // What the program creates afterwards (a record file, a database and its
  // journal) is closed to others too.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open("lxdz/new.dat", &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(a)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  fs::create_directories("temp/new");
  EXPECT_EQ(modeOf("lxdz/new.dat"), 0600u);
  EXPECT_EQ(modeOf("temp/new"), 0700u);
  ::umask(umaskBefore);
  // The working directory is restored before TempDir removes the folder, so later tests do not run
  // inside a deleted directory.
  fs::current_path(before);

  writeFileBytes(dir / "file", "x");
  std::string error;
  // A path below a regular file cannot be created, so entering fails and sets the error.
  EXPECT_FALSE(station::enterStationFolder((dir / "file" / "sub").string(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(StationFolder, HomeComesFromArgumentsElseTheUsersDataFolder) {
  // The old value is saved so it can be restored at the end; this test changes the process
  // environment.
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> saved =
      oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(station::homeFromArguments({"milkstation"}), "/srv/data/milkstation");
  EXPECT_EQ(station::homeFromArguments({"milkstation", "--home", "/a/b"}), "/a/b");
  EXPECT_EQ(station::homeFromArguments({"milkstation", "--home=/c/"}), "/c/");
  // --home with no value after it falls back to the default.
  EXPECT_EQ(station::homeFromArguments({"milkstation", "--home"}), "/srv/data/milkstation");
  // A relative --home is resolved against the working directory and normalised.
  EXPECT_EQ(station::homeFromArguments({"m", "--home", "rel"}),
            (fs::current_path() / "rel").lexically_normal().string());
  ::unsetenv("XDG_DATA_HOME");
  const std::string home = std::getenv("HOME");
  EXPECT_EQ(station::defaultHome(), home + "/.local/share/milkstation");
  // Without HOME: the user's own home folder, never a shared one.
  ::unsetenv("HOME");
  const passwd* pw = ::getpwuid(::getuid());
  ASSERT_NE(pw, nullptr);
  const std::string fallback = station::defaultHome();
  ::setenv("HOME", home.c_str(), 1);
  EXPECT_EQ(fallback, std::string(pw->pw_dir) + "/.local/share/milkstation");
  // rfind with position 0 is a prefix test: the fallback must not start with /tmp.
  EXPECT_NE(fallback.rfind("/tmp", 0), 0u) << fallback;
  if (saved)
    ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
