// The tests' name for the data-channel message builders of the tools.
#pragma once
#include "tools/xm_messages.h"

namespace xmtest = xmmsg;
