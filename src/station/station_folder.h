// The station folder: where the program keeps its settings, record files,
// retail database, day files, held sales and pictures. The program changes
// into it at start, so relative paths (such as the record files' "lxdz/")
// name the same places as paths built from the folder.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace station {

// $XDG_DATA_HOME/milkstation, or ~/.local/share/milkstation (the home
// folder from the user database when HOME is not set); empty when the user
// has no home folder.
std::string defaultHome();
// The value of "--home DIR" or "--home=DIR" among the program arguments
// (argument 0 is the program), else defaultHome(). The last one given wins.
std::string homeFromArguments(const std::vector<std::string>& args);

// The folders a first start lays down, relative to the station folder.
const std::vector<std::string>& firstStartFolders();

// Copies every file under the resource folder `from` (e.g. ":/install") to
// the same relative path under `to` when no file is there yet; existing files
// are never overwritten, so a user's changes survive. Copies are made
// writable by the owner. Returns the number of files copied.
int installMissingFiles(const QString& from, const std::string& to);

// Creates the station folder and its first-start folders, copies the files
// of the ":/install" resources that are missing, lays down the retail
// database "date/dat.mdb" and its backup copy "date/back/dat.mdb" when
// missing and writes
// "deployment.ini" with its defaults when it is missing (mode 0600, it holds
// secrets). The folder is made 0700 and nothing in it stays open to the
// group or others. False with *error set when the folder cannot be made,
// belongs to another user or no folder is given.
bool layDownStationFolder(const std::string& home, std::string* error = nullptr);
// Sets the process umask to 077 (every file the program creates is its
// user's alone), then layDownStationFolder, then makes the folder the
// current directory.
bool enterStationFolder(const std::string& home, std::string* error = nullptr);

std::string deploymentPath(const std::string& home);  // home + "/deployment.ini"

}  // namespace station
