// The flight-path-marker record.
#include "records/flightpath.h"

FPM_STATE G_fpm;
