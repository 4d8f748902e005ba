#include "station/station_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "data/deployment.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(StationFolder, FirstStartLaysDownTheFolders) {
  TempDir dir;
  const std::string home = (dir / "station").string();
  std::string error;
  ASSERT_TRUE(station::layDownStationFolder(home, &error)) << error;
  for (const char* sub :
       {"date", "date/back", "temp", "image", "lxdz", "Skin/VistaSimpleAero", "mp3"})
    EXPECT_TRUE(fs::is_directory(fs::path(home) / sub)) << sub;

  const std::string deployment = station::deploymentPath(home);
  struct stat st {};
  ASSERT_EQ(::stat(deployment.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Deployment d;
  d.relayKey = "changed";
  ASSERT_TRUE(d.load(deployment));
  EXPECT_EQ(d.relayKey, Deployment{}.relayKey);

  // A second start keeps what the station changed.
  writeFileBytes(deployment, "[deployment]\ndb_port=4406\n");
  ASSERT_TRUE(station::layDownStationFolder(home));
  Deployment again;
  ASSERT_TRUE(again.load(deployment));
  EXPECT_EQ(again.dbPort, 4406);
}

TEST(StationFolder, InstallsMissingFilesOnly) {
  TempDir src, dst;
  fs::create_directories(src / "Skin/VistaSimpleAero");
  fs::create_directories(src / "mp3");
  writeFileBytes(src / "Skin/VistaSimpleAero/Skin-1.bmp", "BM-new");
  writeFileBytes(src / "mp3/order_tip.mp3", "ID3-new");
  fs::create_directories(dst / "mp3");
  writeFileBytes(dst / "mp3/order_tip.mp3", "the station's own sound");

  EXPECT_EQ(station::installMissingFiles(QString::fromStdString(src.str()), dst.str()), 1);
  EXPECT_EQ(readFileBytes(dst / "Skin/VistaSimpleAero/Skin-1.bmp"), "BM-new");
  EXPECT_EQ(readFileBytes(dst / "mp3/order_tip.mp3"), "the station's own sound");
  EXPECT_EQ(station::installMissingFiles(QString::fromStdString(src.str()), dst.str()), 0);
}

TEST(StationFolder, EnteringMakesItTheCurrentDirectory) {
  TempDir dir;
  const fs::path before = fs::current_path();
  const std::string home = (dir / "h").string();
  ASSERT_TRUE(station::enterStationFolder(home));
  EXPECT_EQ(fs::current_path(), fs::canonical(home));
  EXPECT_TRUE(fs::is_directory("lxdz"));  // relative paths now land inside
  fs::current_path(before);

  writeFileBytes(dir / "file", "x");
  std::string error;
  EXPECT_FALSE(station::enterStationFolder((dir / "file" / "sub").string(), &error));
  EXPECT_FALSE(error.empty());
}

TEST(StationFolder, HomeComesFromArgumentsElseTheUsersDataFolder) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::optional<std::string> saved =
      oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(station::homeFromArguments({"milkstation"}), "/srv/data/milkstation");
  EXPECT_EQ(station::homeFromArguments({"milkstation", "--home", "/a/b"}), "/a/b");
  EXPECT_EQ(station::homeFromArguments({"milkstation", "--home=/c/"}), "/c/");
  EXPECT_EQ(station::homeFromArguments({"milkstation", "--home"}), "/srv/data/milkstation");
  EXPECT_EQ(station::homeFromArguments({"m", "--home", "rel"}),
            (fs::current_path() / "rel").lexically_normal().string());
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(station::defaultHome(), std::string(std::getenv("HOME")) + "/.local/share/milkstation");
  if (saved)
    ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
