// The updater (station-update) the program carries in its resources, written
// out as "update.exe" when the user accepts an update.
#pragma once

#include <string>

// The updater program's bytes; empty when the resources do not hold it.
std::string carriedUpdaterBytes();
