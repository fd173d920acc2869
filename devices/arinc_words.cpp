// ARINC adapter link, sending: the words for the navigator and the autopilot,
// the 34-byte output frame sent every 0.1 s, and the adapter's 5-byte
// commands.
#include <cstring>

#include "core/nvram.h"
#include "devices/arinc.h"
#include "devices/navdata.h"
#include "devices/navupdate.h"
#include "devices/serial.h"
#include "records/ahrs.h"
#include "records/autopilot.h"
#include "records/flightdata.h"

uint32_t G_arincRollSteerWord = 0, G_arincVdevWord = 0, G_arincVertCmdWord = 0;

namespace {
constexpr uint32_t kStatusBits = 0x600;

// A rounded value in the word's field from bit `shift` up (two's complement,
// the bits above 31 dropped).
uint32_t Field(double v, int32_t shift) {
    return static_cast<uint32_t>(NavRound(v, INT32_MIN, INT32_MAX)) << shift;
}

bool ApByteOn() { return G_NVRam.apInitDone == 1; }

bool Uart(int32_t port) { return port >= 0 && port < kSerialUartCount; }

// Seven, eight, thirteen, fifteen, twelve five times over, then seventeen.
constexpr int32_t kSchedule[] = {7, 8, 13, 15, 12, 7, 8, 13, 15, 12, 7, 8, 13, 15, 12,
                                 7, 8, 13, 15, 12, 7, 8, 13, 15, 12, 17};
constexpr int32_t kScheduleLength = sizeof kSchedule / sizeof kSchedule[0];
}  // namespace

uint32_t ArincCourseWord(int32_t row) {
    if (row < 0 || row > 3 || G_Nav.crsSel != row) return 0;
    const NAV_SOURCE* s = NavSource(row);
    if (s->activePart != 1) return 0;
    int32_t c = s->obsCourse;
    if (c >= 180) c -= 360;
    // The course as a 16-bit fraction of a half circle in the top bits.
    const uint32_t field = static_cast<uint16_t>(NavRound(c * 22.75556, INT16_MIN, INT16_MAX));
    return field << 19 | 0100 | kStatusBits | 0x4000;
}

uint32_t ArincVdevWord() {
    const int32_t crs = G_Nav.crsSel;
    if (crs >= 0 && crs < 5) {
        const NAV_SOURCE* s = NavSource(crs);
        if (s->gpsFlags & kGpsVdevValid) return s->vdevWord;
    }
    return 0117;
}

uint32_t ArincRollSteerWord() {
    const AP_LATERAL& lat = G_Autopilot.lat;
    if (G_Autopilot.present && lat.engaged == 1 && ApByteOn()) {
        if (lat.rollSteerOn) return lat.rollSteerWord;  // the navigator's own steering, passed through
        return Field(lat.rollCmd * 0.91022, 17) | 0121 | kStatusBits;
    }
    return lat.rollSteerWord != 0 ? lat.rollSteerWord : 0121;
}

uint32_t ArincGroundSpeedWord() {
    const double knots = G_FlightData.gpsSpeed;
    return Field(knots * 8.0, 16) | 0312 | (G_FlightData.gpsValid ? kStatusBits : 0);
}

uint32_t ArincVertCmdWord() {
    const AP_VERTICAL& v = G_Autopilot.vert;
    // An armed glide path not yet captured commands nothing.
    if (!G_Autopilot.present || !ApByteOn() || (v.gpActive && !v.gpCaptured)) return 0104;
    const double fpm = v.vertEngaged ? v.vsCmd : 0.0;
    return Field(fpm, 17) | 0104 | kStatusBits;
}

uint32_t ArincHeadingWord(uint8_t label, double degrees) {
    int32_t h = NavAngle(NavRound(degrees * 10.0, -3600000, 3600000));
    if (h >= 1800) h -= 3600;
    return Field(h * 18.20444, 16) | label | (G_AhrsStatus.hdgColor == 2 ? 0 : kStatusBits);
}

void SendArincFrame(int32_t port) {
    if (!Uart(port)) return;
    int32_t row = 0;
    for (int32_t n = 0; n < 4; ++n)
        if (NavSource(n)->port == port) {
            row = n;
            break;
        }
    const uint32_t vertCmd = ArincVertCmdWord();
    const uint32_t words[6] = {
        ArincCourseWord(row),
        ArincVdevWord(),
        ArincRollSteerWord(),
        G_NVRam.apPitchMode == 1 ? ArincGroundSpeedWord() : vertCmd,
        ArincHeadingWord(0320, G_FlightData.headingMag),
        ArincHeadingWord(0314, G_FlightData.headingTrue),
    };
    uint8_t frame[kArincOutFrameSize] = {};
    frame[0] = '$';
    frame[1] = 0x1C;
    for (int32_t k = 0; k < 6; ++k)
        for (int32_t i = 0; i < 4; ++i) frame[2 + 4 * k + i] = static_cast<uint8_t>(words[k] >> (8 * i));
    int32_t dim = G_NVRam.dimLevel;
    dim = dim < 0 ? 0 : dim > 1000 ? 1000 : dim;
    frame[26] = static_cast<uint8_t>(dim * 255 / 1000);
    frame[30] = '*';
    uint8_t sum = 0;
    for (int32_t i = 2; i < 30; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    frame[31] = sum;
    frame[32] = '\r';
    frame[33] = '\n';
    SerialWrite(port, frame, kArincOutFrameSize);

    ARINC_BLOCK& b = G_Arinc[port];
    std::memcpy(b.outWords, words, sizeof words);
    b.outSum = sum;
    G_arincRollSteerWord = words[2];
    G_arincVdevWord = words[1];
    G_arincVertCmdWord = vertCmd;
}

void SendArincCommand(int32_t port, char letter, uint32_t word) {
    if (!Uart(port)) return;
    uint8_t* cmd = G_Arinc[port].cmd;
    cmd[0] = static_cast<uint8_t>(letter);
    for (int32_t i = 0; i < 4; ++i) cmd[1 + i] = static_cast<uint8_t>(word >> (24 - 8 * i));
    SerialWrite(port, cmd, 5);
}

void SendArincTestCmd(int32_t port) { SendArincCommand(port, 't', 0324); }
void SendArincStatusCmd(int32_t port) { SendArincCommand(port, 's', 0122); }
void SendArincRollCmd(int32_t port) { SendArincCommand(port, 'r', ArincRollSteerWord()); }
void SendArincHeadingCmd(int32_t port, int32_t headingTenths) {
    SendArincCommand(port, 'h', ArincHeadingWord(0320, headingTenths / 10.0));
}

int32_t NextArincSchedule(int32_t port) {
    if (!Uart(port)) return 0;
    int32_t& at = G_Arinc[port].schedule;
    if (at < 0 || at >= kScheduleLength) at = 0;
    return kSchedule[at++];
}
