// Plugs the staff and products into the base-data window: views 3 (staff)
// and 4 (ordinary goods, the cloud products) and the goods synchronisation
// that the window runs from view 1 (upload the local goods) and view 4
// (download the cloud products). Called once at start, before the first
// base-data window opens.
#pragma once

class BaseDataWindow;

void registerPeopleViews();

// The goods synchronisation of a base-data window: from view 4 the cloud
// products are written into the local goods and the hidden goods list is
// reloaded; from any other view the goods of "超级列表框1" are uploaded.
void runPeopleGoodsSync(BaseDataWindow& window);
