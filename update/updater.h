// station-update: replaces the station program with the version the account
// service announced, and only with a copy it could verify.
//
// The program writes the instructions into the station folder's config.ini
// (section "temp": "版本号" the new version, "下载地址" the download address)
// and starts the updater with the station folder, its own path and its
// process id. The updater then:
//
//   1. refuses an address that is not https:// or whose host is not the
//      deployment's update host ("update_host" in deployment.ini; no
//      redirects are followed either, so the package cannot come from
//      anywhere else), and refuses when no public key is configured;
//   2. downloads the package and, beside it, address + ".sig" (base64 of
//      the vendor's Ed25519 signature) with certificate checks on: the
//      system store plus the station's extra CA file (deployment.ini);
//   3. checks the signature against the vendor's public key
//      ("update_public_key" in deployment.ini): a changed file, another
//      key's signature or no signature is refused;
//   4. writes the package next to the old program, executable;
//   5. waits (bounded) until the old program's process has ended;
//   6. renames the new file over the old program in one step;
//   7. starts the new program with --home.
//
// Any failure before step 6 leaves the old program exactly as it was and
// removes the half-done new file; once the old program has closed it is
// started again, so the station is not left without it. An old program
// that does not close in time is neither replaced nor started a second
// time. Every outcome is a short Chinese text for the user, also appended to
// "update.log" in the station folder.
#pragma once

#include <string>
#include <vector>

class HttpAccess;

struct UpdateOptions {
  std::string home;      // the station folder (config.ini, deployment.ini, update.log)
  std::string program;   // the program file to replace
  long waitPid = 0;      // the old program's process; 0 = nothing to wait for
  int waitSeconds = 60;  // how long to wait for it at most
};

struct UpdateResult {
  bool updated = false;  // the new program is in place
  bool started = false;  // the program (new, or the old one again) was started
  std::string message;   // what happened, for the user
};

// Runs the whole update. Never throws; the message says what went wrong.
UpdateResult runUpdate(const UpdateOptions& options, HttpAccess& http);

// True when the process has ended (also when it is a zombie nobody reaped).
bool processEnded(long pid);

// Starts the program in its own session, not waiting for it.
bool startDetachedProgram(const std::string& program, const std::vector<std::string>& args);

// Appends "<local time>  <message>" as a line to home + "/update.log".
void appendUpdateLog(const std::string& home, const std::string& message);
