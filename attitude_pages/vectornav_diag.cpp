// The VectorNav's diagnostics page and the operations on the unit that no
// menu offers yet: tare, a register-51 write, the factory settings.
#include <cstdarg>
#include <cstdio>

#include "attitude/ahrs_drivers.h"
#include "attitude/vectornav.h"
#include "attitude_pages/vectornav_diag.h"
#include "devices/serial.h"
#include "grl2/drawtext.h"

namespace {

// Unit status bits 2..12 as the page prints them.
const char* const kUnitBitTexts[13] = {
    nullptr,
    nullptr,
    "BIT2:  GyroSaturation",
    "BIT3:  GyroSaturationRecovery",
    "BIT4:  MagDCDisturbance",
    "BIT5:  MagACDisturbance ",
    "BIT6:  MagSaturation ",
    "BIT7:  AccDCDisturbance ",
    "BIT8:  AccACDisturbance ",
    "BIT9:  AccSaturation ",
    "BIT10:  UsingAutoHSISolution ",
    "BIT11: KnownMagDisturbancePresent ",
    "BIT12: KnownAccDisturbancePresent ",
};
// Indexed by the low two bits of the unit status, so the four entries cover each value the mask
// can give.
const char* const kQualityTexts[4] = {"EXCELLENT", "GOOD", "BAD", "NOT TRACKING"};

// Keeps the low 16 bits, so a negative value fits the page's four hex digits: -1 prints as FFFF,
// not FFFFFFFF.
unsigned Word(int32_t v) { return static_cast<unsigned>(v) & 0xFFFFu; }

// One more line of the page, while there is room for it.
__attribute__((format(printf, 3, 4))) void Line(char lines[kVnDiagLines][kVnDiagWidth], int& n, const char* fmt, ...) {
    // A full page drops the line and leaves n alone, so callers add lines without checking for
    // room. Text longer than 63 characters is cut by vsnprintf, which still terminates it.
    if (n >= kVnDiagLines) return;
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(lines[n++], kVnDiagWidth, fmt, ap);
    va_end(ap);
}

}  // namespace

// Returns the number of lines filled. With all eleven status bits set that is 25, below the limit
// of 32; entries from the returned count on are left untouched and must not be drawn.
int VnDiagLines(char lines[kVnDiagLines][kVnDiagWidth]) {
    const AHRS_DATA& a = G_Ahrs;
    const VN_STATE& s = G_VnState;
    const uint32_t u = static_cast<uint32_t>(a.prevStatus) & 0xFFFF;
    int n = 0;
    Line(lines, n, "Model: %s", G_VnInfo.modelText);
    Line(lines, n, "SN: %s", G_VnInfo.serialText);
    Line(lines, n, "FW: %s", G_VnInfo.firmwareText);
    Line(lines, n, "ATT: %04X %04X %04X", Word(a.roll), Word(a.pitch), Word(a.heading));
    Line(lines, n, "RATE: %04X %04X %04X", Word(a.rollRate), Word(a.pitchRate), Word(a.yawRate));
    Line(lines, n, "ACC: %04X %04X %04X", Word(a.accX), Word(a.accY), Word(a.accZ));
    Line(lines, n, "VN Stat: %04X", u);
    Line(lines, n, "QXS Stat: %04X", Word(a.status));
    Line(lines, n, "QALITY:  %s", kQualityTexts[u & 3]);
    // Starts at 2 because bits 0 and 1 are the quality printed above, and their entries in
    // kUnitBitTexts are null.
    for (int bit = 2; bit <= 12; ++bit)
        if ((u & (1u << bit)) != 0) Line(lines, n, "%s", kUnitBitTexts[bit]);
    Line(lines, n, "Slip: %d", static_cast<int>(a.slip));
    // The speed is held in metres per second; the divisor is one knot in that unit, so 51.44
    // prints as 100.0kt.
    Line(lines, n, "%.2fms / %.1fkt", static_cast<double>(s.speedWritten), static_cast<double>(s.speedWritten) / 0.5144445);
    if (s.reg51.valid)
        Line(lines, n, "VelComp: %d %.3f %.3f", static_cast<int>(s.reg51.mode), static_cast<double>(s.reg51.velocityTuning),
             static_cast<double>(s.reg51.rateTuning));
    else
        Line(lines, n, "VelComp: ----");
    // The counter is taken as 200 counts a second: 1000000 counts are 5000 s, shown as 1:23:20.
    const uint32_t secs = s.transCount / 200;
    Line(lines, n, "%d:%02d:%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
    const char* type = G_VnInfo.asyncType == kVnAsyncYmf ? "Filtered" : G_VnInfo.asyncType == kVnAsyncYmr ? "Raw" : "Unknown";
    Line(lines, n, "%s", type);
    return n;
}

// The static buffer keeps 2 KB off the stack but is shared by all calls, so two threads must not
// draw this page at once.
void VnDiagPage() {
    static char lines[kVnDiagLines][kVnDiagWidth];
    const int n = VnDiagLines(lines);
    for (int i = 0; i < n; ++i) DrawText(31, 16.0f, DT_TEXT_LEFT, 20.0f, 40.0f + 13.0f * static_cast<float>(i), "%s", lines[i]);
}

void SendVnTare(int32_t port) { SendVnCmd(port, "$VNTAR*"); }

void WriteVnReg51(int32_t port, int32_t mode, float velocityTuning, float rateTuning) {
    SendVnCmd(port, "$VNWRG,51,%d,%.3f,%.3f*", static_cast<int>(mode), static_cast<double>(velocityTuning),
              static_cast<double>(rateTuning));
    // The register write alone changes only the running settings; this command stores them in the
    // unit's non-volatile memory, so it has to follow the write.
    SendVnCmd(port, "$VNWNV*");
}

void StartVnFactorySettings(int32_t port) {
    // Only a configured unit outside its boot loader is taken through it.
    if (G_VnState.boot.bootMode) return;
    // A unit in its boot loader has already been turned away above, with neither a command sent
    // nor the step and time changed.
    SendVnCmd(port, "$VNRFS*");
    G_VnState.factoryStep = 1;
    G_VnState.factoryTime = 0;
}
