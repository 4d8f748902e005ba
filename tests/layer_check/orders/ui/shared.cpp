// Accepted: the shared windows, the subsystem's own windows, any logic.
#include "mall/mall_rules.h"
#include "orders/ui/own_page.h"
#include "station/ui/base_data_window.h"
