// Display-link receive handlers of the air-data, angle-of-attack and attitude
// modules (attitude/link_rx.cpp): the other display's air data (items 1, 6),
// angle of attack (8) and attitude (2, 7) into their records.
#pragma once
#include <cstdint>

void NetRxAir(const uint8_t* datagram, int32_t length);
void NetRxAoa(const uint8_t* datagram, int32_t length);
void NetRxAhrs(const uint8_t* datagram, int32_t length);
