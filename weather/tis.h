// TIS traffic from a transponder: DLE-framed binary messages (DLE, identifier,
// size, data, checksum, DLE, ETX; DLE inside doubled), of which the traffic
// message 0x8C fills G_trafficTis.
#pragma once
#include <cstdint>

constexpr uint8_t kTisDle = 0x10;
constexpr uint8_t kTisEtx = 0x03;
constexpr uint8_t kTisTrafficId = 0x8C;
constexpr int32_t kTisFrameMax = 260;  // a frame this long or longer is dropped

void TIS_FindFrame(int32_t port);
void TIS_Parse(uint8_t* msg, int32_t length, int32_t port);
// frame: the unstuffed frame (DLE, identifier, size, data, checksum, ETX) of
// `length` bytes. 1 when targets were decoded, 0 without a valid GPS fix.
int TIS_Decode(const uint8_t* frame, int32_t length);
// A DLE-framed message to the transponder (the request is identifier 6):
// stuffed into out (room for 2 x (size + 3) + 4 bytes); returns its length.
int32_t TIS_BuildFrame(uint8_t id, const uint8_t* data, int32_t size, uint8_t* out, int32_t room);
void TIS_SendRequest(int32_t port);
// Three test targets circling the own ship, written into G_trafficTis.
void TIS_TestTargets(uint32_t step);
// Framer states, the resynchronisation count (tests).
void ResetTisState();
extern uint32_t G_tisResyncCount;
