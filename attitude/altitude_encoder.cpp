// Altitude encoder output: once a second every port of an encoder device kind
// gets the pressure altitude a, rounded to 10 ft (a = round(pressAlt x 0.1)
// x 10, halves away from zero), held to -9990..99990 so that it keeps its five
// digits:
//   kinds 3, 18, 30, 34   "ALT %05d\r"                    e.g. "ALT 04990\r", "ALT -0050\r"
//   kind 15               "RMS " sign |a| "T+25" sum CR   e.g. "RMS -00050T+251A\r"
//   kind 16               "#AL " sign |a| "T+25" sum CR   e.g. "#AL +12500T+25D9\r"
//   kind 17               "$MGL" sign |a| "T+25" sum CR
// sign is '-' for a negative pressAlt, else '+'; sum is the 8-bit sum of the
// 14 bytes before it as two upper-case hexadecimal digits. Without air data
// (no fresh record, or the altitude sensor out of its limits) nothing is sent:
// a transponder is better told nothing than a frozen altitude.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "attitude/airdata_sampling.h"
#include "devices/serial.h"
#include "engine/engine.h"

namespace {
constexpr int32_t kEncoderMin = -9990, kEncoderMax = 99990;

const char* ChecksummedHead(int32_t kind) {
    switch (kind) {
        case 15: return "RMS ";
        case 16: return "#AL ";
        case 17: return "$MGL";
        default: return nullptr;
    }
}
}  // namespace

void SendAltitudeEncoder(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    if (G_AirData.validCount == 0 || G_instValue[ALTITUDE].sensorValid == 0) return;
    const int32_t kind = G_Serial[port].func;
    const float pressAlt = static_cast<float>(G_AirData.pressAlt);
    const double tens = std::round(static_cast<double>(pressAlt) * 0.1);
    const int32_t a = tens * 10.0 < kEncoderMin ? kEncoderMin
                      : tens * 10.0 > kEncoderMax ? kEncoderMax
                                                  : static_cast<int32_t>(tens) * 10;
    switch (kind) {
        case 3:
        case 18:
        case 30:
        case 34:
            SerialPrintf(port, "ALT %05d\r", a);
            return;
        case 15:
        case 16:
        case 17: {
            char head[32];
            snprintf(head, sizeof head, "%s%c%05d%s", ChecksummedHead(kind), G_AirData.pressAlt < 0 ? '-' : '+',
                     std::abs(a), "T+25");
            uint32_t sum = 0;
            for (int i = 0; i < 14; ++i) sum += static_cast<uint8_t>(head[i]);
            sum &= 0xFFu;
            SerialPrintf(port, "%s%X%X\r", head, sum >> 4, sum & 0x0Fu);
            return;
        }
        default:
            return;
    }
}
