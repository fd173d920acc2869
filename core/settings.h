// Settings and the run-time state derived from them: the settings record.
#pragma once
#include "core/nvram.h"
