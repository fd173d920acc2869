// Placeholders for the parts of the core that are not built yet.
#include <cstdint>

#include "core/datastore.h"
#include "core/files.h"
#include "core/recorder.h"
#include "core/threads.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/pending_calls.h"


