// The signed-in station account and user. One per process: empty until a
// sign-in succeeds and never cleared afterwards. Sign-in fills it before the
// main window opens; from then on only the company page rewrites `workhours`
// and the time-window watcher clears `orderEntryAllowed`, which is why that
// flag is atomic.
#pragma once

#include <atomic>
#include <string>
#include <vector>

// A row of the cloud staff table as the staff sign-in reads it.
struct StaffMember {
  std::string id, name, post, pay, tel, address, cer, pass;
};

struct Session {
  std::string uid;   // station account id, decimal digits
  std::string user;  // station account name
  std::string pic;
  std::string name;
  std::string role;  // "超级管理员" for the account holder, else the staff post
  std::string token;
  std::string fen;
  // As the service answers it, still in its JSON double quotes:
  // "\"|start|end|company|telephone|e-mail|area|||\"".
  std::string workhours;
  // workhours split at "|" with empty pieces kept, numbered from 1: piece 1
  // is the opening quote, 2..7 start time, end time, company name,
  // telephone, e-mail and delivery area, then the three empty pieces and
  // the closing quote.
  std::vector<std::string> workhoursPieces;
  std::string password;  // the station account password
  StaffMember staff;     // empty when the account holder signed in
  std::atomic<bool> orderEntryAllowed{false};

  // Piece n (from 1) of workhoursPieces, or empty.
  std::string workhoursPiece(std::size_t n) const;
  // Splits workhours into workhoursPieces.
  void splitWorkhours();
  bool signedIn() const { return !user.empty(); }
  // Copies every field (the flag by value): a sign-in fills a candidate and
  // only a completed sign-in becomes the session.
  void assign(const Session& other);
};
