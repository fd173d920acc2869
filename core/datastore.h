// Flight-data store: what the rest of the program sets of it.
#pragma once
#include <cstdint>

// Data-store logging interval in seconds (SYSTEM key LOG_ENABLE), 0 logging
// off; 5 until the SYSTEM configuration is read. A reader that divides by it
// (the export's record count) takes 5 for 0.
extern int32_t G_logInterval;

// The data-store export to the card.
struct DATASTORE_STATE {
    int32_t exportActive;  // an export to the card runs
    uint32_t lastWriteTick;  // when the last record was written
};
extern DATASTORE_STATE G_datastore;
// No export, no logging interval (tests).
void ResetDatastoreState();

void InitDatastore();
// LOGCFGSD configuration: 1 when read.
int ReadLogCfgSD();
void WriteLogCfgSD();
// One data-store record when its own logging interval has passed.
void WriteDatastoreRec();
// The next records of an export to the card.
void DatastoreToSDStep(int32_t records);
