// RS-232 aviation data format: the blocks of the navigation-source slots.
#include "devices/avtn.h"

AVTN_BLOCK G_AvtnBlk[kAvtnBlockCount];
