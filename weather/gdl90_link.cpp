// GDL 90 link layer: the CRC table, byte stuffing, the frame finder on a
// port's receive ring, the parser with its message table, and the frame writer.
#include <cstring>

#include "core/syslog.h"
#include "devices/serial.h"
#include "weather/gdl90.h"

int32_t G_gdl90Heard = 0;
GDL90_COUNTS G_gdl90Counts = {};
uint32_t G_gdl90BadCrc = 0;

const Gdl90HandlerFn G_gdl90Handlers[kGdl90Handlers] = {
    GDL90_Ignore,   // 0 heartbeat
    nullptr,
    GDL90_Ignore,   // 2 initialization
    nullptr, nullptr, nullptr, nullptr,
    GDL90_Uplink,   // 7 uplink data
    nullptr,
    GDL90_Ignore,   // 9 height above terrain
    GDL90_Ownship,  // 10 ownship report
    GDL90_Ignore,   // 11 ownship geometric altitude
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    GDL90_Traffic,  // 20 traffic report
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    GDL90_Ignore,   // 30 basic report
    GDL90_Ignore,   // 31 long report
};

namespace {
// The framer's copy of the pending bytes (a ring holds at most 16383).
uint8_t g_work[kSerialRingSize];

void Count(uint32_t* counter) { *counter = (*counter + 1) % 10000; }
}  // namespace

void GDL90_Init() {
    GDL90_BuildCrcTable();
    std::memset(&G_adsbLink, 0, sizeof G_adsbLink);
}

int GDL90_Heard() { return G_gdl90Heard; }

// Frames run from an opening flag to the next flag. A frame whose closing
// flag is the last byte pending waits for one more byte. An open frame longer
// than any GDL 90 frame has lost its closing flag: its opening flag is dropped
// so that the port cannot stall on it.
void GDL90_FindFrame(int32_t port) {
    const int32_t n = SerialRxCount(port);
    if (!SerialHasParser(port)) {
        SerialRead(port, nullptr, n);
        return;
    }
    if (n <= 3) return;
    SerialPeek(port, g_work, n);
    int32_t start = -1;
    for (int32_t i = 0; i < n - 1; ++i) {
        if (start < 0) {
            if (g_work[i] == kGdl90Flag && g_work[i + 1] != kGdl90Flag) {
                start = i;
            } else {
                SerialRead(port, nullptr, 1);
            }
        } else if (g_work[i] == kGdl90Flag) {
            const int32_t length = i - start + 1;
            SerialDispatchMsg(port, g_work + start, length);
            SerialRead(port, nullptr, length);
            start = -1;
        } else if (i - start + 1 > kGdl90FrameMax) {
            // Left open: drop the opening flag and look again behind it.
            SerialRead(port, nullptr, 1);
            i = start;
            start = -1;
        }
    }
}

void GDL90_Parse(uint8_t* frame, int32_t length, int32_t) {
    G_gdl90Heard = 1;
    if (frame == nullptr || length <= 4 || frame[0] != kGdl90Flag || frame[length - 1] != kGdl90Flag) return;
    const int32_t m = GDL90_Unstuff(frame, length);
    if (m <= 4) return;
    const uint16_t crc = GDL90_Crc(frame + 1, m - 4);
    const uint16_t sent = static_cast<uint16_t>(frame[m - 3] | frame[m - 2] << 8);
    if (crc != sent) {
        if (++G_gdl90BadCrc <= 9) SysLog("ADSB Bad CRC\n");
        return;
    }
    if (m < length) frame[m] = 0;  // the NUL behind the frame, as the handlers expect
    const uint8_t id = frame[1];
    if (id >= kGdl90Handlers || G_gdl90Handlers[id] == nullptr) return;
    if (id == 7) Count(&G_gdl90Counts.uplinks);
    if (id == 20) Count(&G_gdl90Counts.traffic);
    if (id == 10) Count(&G_gdl90Counts.ownship);
    G_gdl90Handlers[id](frame, m);
}

void GDL90_WriteFrame(int32_t port, uint8_t id, const uint8_t* payload, int32_t length) {
    if (length < 0 || length > 1024 || (length > 0 && payload == nullptr)) return;
    uint8_t raw[1024 + 3];
    raw[0] = id;
    if (length > 0) std::memcpy(raw + 1, payload, static_cast<size_t>(length));
    const uint16_t crc = GDL90_Crc(raw, length + 1);
    raw[length + 1] = static_cast<uint8_t>(crc & 0xFF);
    raw[length + 2] = static_cast<uint8_t>(crc >> 8);
    uint8_t out[2 * (1024 + 5) + 2];
    const int32_t room = 2 * (length + 5);
    out[0] = kGdl90Flag;
    int32_t n = 1 + GDL90_Stuff(raw, length + 3, out + 1, room);
    out[n++] = kGdl90Flag;
    SerialWrite(port, out, n);
}
