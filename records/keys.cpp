#include "records/keys.h"

int32_t G_keyEvent = 0;
