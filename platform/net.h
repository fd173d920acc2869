// Network addressing of the display link and the local services. The board's
// subnet is 192.168.0.x (units 175..179, broadcast 192.168.0.255, the weather
// receiver box at .70); a PC build uses loopback instead: 127.0.0.<unit> and the
// broadcast 127.255.255.255, so that no packet ever leaves the machine.
#pragma once
#include <cstddef>
#include <cstdint>

// Dotted address of a host number on the link subnet (unit 175..179, 70 ...).
const char* PlatformLinkAddress(int host, char* out, size_t outSize);
// Dotted broadcast address of the link subnet.
const char* PlatformBroadcastAddress();
// Sends one datagram on the UDP socket fd to the broadcast address and port
// (already offset), from sourceIp (network byte order) when it is not 0, so
// that peers tell the displays apart. Never blocks; returns sendmsg's result.
long PlatformSendBroadcast(int fd, uint16_t port, const void* data, size_t size, uint32_t sourceIp);
// The address of this unit's own local services (the command runner): the
// loopback address 127.0.0.1. On a PC COCKPIT_LOCAL_HOST may name another
// 127.x.x.x address, so that two displays on one machine, which share the port
// offset of their link, each have a command runner of their own.
const char* PlatformLocalHost();
// The unit number of this display, the last number of its link address, for a
// program that the display started (the weather servers): on the board from
// the interface list (0 when no interface has one), on a PC the unit the
// display passed in COCKPIT_UNIT (platform/spawn.h), fallback when that is
// unset or not 1..254.
int PlatformOwnUnit(int fallback);
// The weather receiver box (board: 192.168.0.70).
const char* PlatformWxBoxAddress(char* out, size_t outSize);
// A port as the system names it (50000.., 31020, 31023, 20001) shifted by the
// offset COCKPIT_PORT_OFFSET, so that tests running side by side do not collide.
uint16_t PlatformPort(uint16_t boardPort);
