// Parsers of the navigation devices on the serial ports, and the clearing of
// their per-source blocks at port set-up.
#pragma once
#include <cstdint>

void ParseNmeaMsg(uint8_t* msg, int32_t length, int32_t port);
void ParseSl30Msg(uint8_t* msg, int32_t length, int32_t port);
void ParseArincMsg(uint8_t* msg, int32_t length, int32_t port);
void ParseAvaiationMsg(uint8_t* msg, int32_t length, int32_t port);
// The NMEA block of a source slot; all five SL30 blocks; the aviation block of
// slot 0 with every block's altitude set to none.
void ClearNmeaBlock(int32_t slot);
void ClearSl30Blocks();
void ClearAvtnBlocks();
