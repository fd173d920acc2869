// The flight-data store's view of the subsystems: the values of one record,
// the engine's optional log columns, the unit conversion and the serial number.
#pragma once
#include <cstdint>

#include "core/datastore.h"

// Samples the 64 record columns from the shared records.
void SampleLogColumns(int16_t column[kLogRecordColumns]);
// Installs G_datastoreHooks.
void InstallDatastoreHooks();
