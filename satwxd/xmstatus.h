// satwxd's status record, as far as the data channel writes it: the newest
// product file's stamp and name per product, at the status time.
#pragma once
#include "weather/xmstatus.h"

extern XM_STATUS G_xmStatus;

// Sets the status time: the receiver's clock plus the time since it arrived,
// or the server clock while no receiver time has come.
void XM_SetStatusTime();
// NEXRAD data arrived now (the receive loop soft-cycles the receiver when
// none came for 60 s).
void XM_NoteNexradArrival();
