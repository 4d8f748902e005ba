// Refused: one subsystem's window including another subsystem's window.
#include "mall/ui/mall_page.h"
