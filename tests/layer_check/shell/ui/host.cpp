// Accepted: the shell hosts every subsystem's windows.
#include "mall/ui/mall_page.h"
#include "orders/ui/own_page.h"
