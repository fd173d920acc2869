// Placeholders for the serial devices and navigation sources until they are built.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "devices/protocols.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"

