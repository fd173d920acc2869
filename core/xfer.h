// File transfer between displays: one file per TCP connection on port 31023,
// the client asks "XFER <path>\n", the server answers with the size (4 bytes,
// little-endian) and the file, then closes.
//
// Only the weather product folders travel: a regular file directly in
// "/home/root/wx/xm/srv" or "/home/root/wx/fisb/srv" (no "..", no link). The
// server serves the aircraft's displays only, each display on its own: one
// connection per display address at a time (a further one is closed at
// once), 1 s after each answer before that display's next, and a client
// that takes no byte for 5 s loses its connection (both times on the tick
// clock); the displays' transfers run side by side. The client receives into a temporary file beside the
// destination and renames it (mode 0644) once the announced size has
// arrived, so a transfer that ends early leaves nothing.
#pragma once
#include <cstdint>

#include "core/threads.h"

#pragma pack(push, 1)
struct XFER_REQ {
    char host[16];  // the server's address, dotted
    uint8_t reserved16[16];
    char path[80];  // the file, the same path on both displays
    uint8_t reserved112[4];
};
#pragma pack(pop)
static_assert(sizeof(XFER_REQ) == 116);

constexpr int kXferQueueSize = 25;  // at most 24 requests wait
constexpr uint16_t kXferPort = 31023;
constexpr uint32_t kXferMaxSize = 64u * 1024u * 1024u;  // larger announced sizes are refused

// Queues the transfer of path from the display of unit. 1 queued, 0 not.
int XferRequest(int32_t unit, const char* path);
int XferQueueEmpty();
int XferQueueFull();
// A connected socket to the server at host (dotted), from this display's own
// address; -1 when the connection failed or took more than a few seconds.
int XferConnect(const char* host);
// Thread bodies (started with a data pointer; without one they end at once).
void* XferServ(THREAD_SLOT* slot);
void* XferReq(THREAD_SLOT* slot);
// Serves one accepted connection and closes it. Its request is one line,
// ended within 128 bytes and 3 s of the connection; anything else is closed
// unanswered. The file goes out as fast as the client takes it, until it
// takes nothing for 5 s (tick clock). The same steps as the server thread's
// for each of its clients; the pause after it is the caller's.
void XferServeClient(int sock);
// 1 when path names a file the transfer may carry (see above).
int XferPathAllowed(const char* path);
// The request line's path: 1 with path filled, 0 when the first line is not
// "XFER <path>" ended by a newline within the first 128 bytes, -1 when the
// path does not fit path (at most 79 characters, the name field of a
// request), whether or not its line has ended; path is then empty.
int XferParseRequest(const char* line, int length, char* path, int pathSize);
// Ends both threads (tests, shutdown) and empties the queue.
void XferStop();
