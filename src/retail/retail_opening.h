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

// Opens `db` unless it is open. A damaged file is set aside and the installed
// copy takes its place; the program must then end ("单击确定，然后重新运行本系统").
RetailOpening ensureRetailDatabase(RetailDatabase& db, Prompts& prompts, const LocalDateTime& now);
