/*
 * Splits workhours at "|" into non-empty pieces, read back by 1-based number.
 */
#include "shell/session.h"

#include "data/text.h"

std::string Session::workhoursPiece(std::size_t n) const {
  return n >= 1 && n <= workhoursPieces.size() ? workhoursPieces[n - 1] : std::string();
}

void Session::splitWorkhours() { workhoursPieces = text::splitNonEmpty(workhours, "|"); }
