// Plugs the staff into the base-data window (the staff view). Called at
// start, before the first base-data window opens; the view stays registered
// while the returned registration lives.
#pragma once

#include "data/scoped_registration.h"

[[nodiscard]] ScopedRegistration registerStaffView();
