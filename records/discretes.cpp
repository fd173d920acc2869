#include "records/discretes.h"

int32_t G_inputBits = 0;
INPUT_CFG G_inputs[kInputCount] = {};
