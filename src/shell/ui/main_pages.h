// The fifteen pages of the main window, built in one place so that the
// window itself only hosts and dispatches. Each page is its own class in the
// ui folder of the subsystem that owns it.
#pragma once

#include <array>
#include <functional>

#include "station/ui/page_index.h"

class AppContext;
class StationPage;

// Pages by index; the main window takes ownership of them.
using StationPages = std::array<StationPage*, tab::kPageCount>;
// Builds one page (no parent; the main window adopts it).
using PageFactory = std::function<StationPage*()>;

// The program's pages. The mall's shop application page (12) and mall page
// (13) come from the two factories; an empty factory gives a page that only
// names what it is for.
StationPages createDefaultPages(AppContext& app, const PageFactory& shopApplication = {},
                                const PageFactory& mall = {});

// A page that names what it is for, for an index whose page is not given.
StationPage* createPlaceholderPage(int index);
