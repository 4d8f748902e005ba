// Opening the station's retail database on first use, wherever that use is
// (the goods and supplier lists, the product view's synchronisation, the sale
// screen).
#pragma once

#include "data/clock.h"

class Prompts;
class RetailDatabase;

enum class RetailOpening {
  Open,        // open (or already was)
  Failed,      // could not be opened; the reason was shown, the file is untouched
  EndProgram,  // it was damaged and has been replaced; the user was told to start again
};

namespace retailopening {
// The caption of the question that offers the newest daily copy.
inline constexpr const char* kOfferCaption = "恢复最近的备份…";
}  // namespace retailopening

// Opens `db` unless it is open. A damaged file is set aside and the installed
// copy takes its place, or the newest daily copy (retail/retail_backup.h)
// when the user takes it; the message says where the damaged file went, and
// the program must then end ("单击确定，然后重新运行本系统").
RetailOpening ensureRetailDatabase(RetailDatabase& db, Prompts& prompts, const LocalDateTime& now);
