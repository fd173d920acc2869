// The request to leave the flight-mode main loop for the set-up mode, beside
// the settings record's system mode. The router and the maintenance page set
// it, the main loop ends on it and the start-up runs the set-up mode; the
// flight recorder takes no datagram while it is set (RecordingPackets,
// core/recorder.h). The set-up mode's other flags are records/setup_mode.h.
#pragma once
#include <cstdint>

extern int32_t G_enterCal;
