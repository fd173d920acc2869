// The ARINC adapter test page (set-up pages 45 VOR/ILS and 46 GPS): its state,
// kept for the life of the program, and its name tables.
#pragma once
#include <cstdint>

struct ARINC_TEST_STATE {
    int32_t firstPass;    // set on the first pass of a visit, cleared when it ends
    int32_t savedPort;    // navigation source 1's port when the visit began
    int32_t adapterPort;  // serial port 1..4 of the adapter, 5 none
    int32_t heading;      // the test heading, 0..359 degrees
    int32_t count;        // passes with an adapter message, 0..9999
};
extern ARINC_TEST_STATE G_arincTest;

// The state as at load (tests).
void ResetArincTestState();

// Names of the equipment identification word: the manufacturer (bits 21..26)
// and the equipment type (bits 13..20). An index past a table names entry 0,
// "Unknown".
const char* ArincManufacturerName(int32_t index);
const char* ArincEquipmentName(int32_t index);
