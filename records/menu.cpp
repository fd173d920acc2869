// The softkey menu position.
#include "records/menu.h"

int32_t G_menuPath = 0;
