// Plugs the retail goods and the suppliers into the base-data window (views 1
// and 2). Called at start, before the first base-data window opens; both
// stay registered while the returned registrations live.
#pragma once

#include <vector>

#include "data/scoped_registration.h"

[[nodiscard]] std::vector<ScopedRegistration> registerRetailViews();
