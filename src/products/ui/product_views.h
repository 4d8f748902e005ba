// Plugs the products into the base-data window: the products view and the
// goods synchronisation that the window runs from the goods view (upload the
// local goods) and the products view (download the cloud products). Called at
// start, before the first base-data window opens; both stay registered while
// the returned registrations live.
#pragma once

#include <vector>

#include "data/scoped_registration.h"

class BaseDataWindow;

[[nodiscard]] std::vector<ScopedRegistration> registerProductViews();

// The goods synchronisation of a base-data window: from the products view the
// cloud products are written into the local goods and the hidden goods list
// is reloaded; from any other view the goods of "超级列表框1" are uploaded.
void runGoodsSync(BaseDataWindow& window);
