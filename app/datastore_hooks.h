// The flight-data store's view of the subsystems: the values of one record,
// the engine's optional log columns, the unit conversion and the serial number.
#pragma once
#include <cstdint>

#include "core/datastore.h"

// Samples the 64 record columns from the shared records. The air-data columns
// hold 0 (no value) while the air data, or the sensor of a temperature, are not
// valid.
void SampleLogColumns(int16_t column[kLogRecordColumns]);
// The aircraft is active, so records are written: RPM above 400, a valid
// airspeed above 25 kt, or a ground speed above 50 kt.
bool DatastoreAircraftActive();
// Installs G_datastoreHooks.
void InstallDatastoreHooks();
