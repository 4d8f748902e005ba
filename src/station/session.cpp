#include "station/session.h"

#include "data/text.h"

std::string Session::workhoursPiece(std::size_t n) const {
  return n >= 1 && n <= workhoursPieces.size() ? workhoursPieces[n - 1] : std::string();
}

// Empty settings keep their places: an empty start time or company name
// must not move the telephone or the area into its piece.
void Session::splitWorkhours() { workhoursPieces = text::splitKeepEmpty(workhours, "|"); }

void Session::assign(const Session& o) {
  uid = o.uid;
  user = o.user;
  pic = o.pic;
  name = o.name;
  role = o.role;
  token = o.token;
  fen = o.fen;
  workhours = o.workhours;
  workhoursPieces = o.workhoursPieces;
  password = o.password;
  staff = o.staff;
  orderEntryAllowed = o.orderEntryAllowed.load();
}
