// The VectorNav magnetometer calibration (page 17 with AHRS model 5): the
// installer taxis a circle while the page reads the unit's raw magnetometer
// and accelerometer every 50 ms (register 252); once the aircraft has turned
// a full circle with more than 200 samples stored, the iron fit of
// attitude/magcal/ is written to the unit as its compensation (register 23)
// and saved.
//
// Steps, moved on by the START softkey (0), by the unit's acknowledgements
// (2, 4, 6, 8, 10, 12, 14, 16, in the sentence layer) and by the page itself:
//   0 wait for START        1 rate 5 Hz          3 magnetometer mode 1,0,5
//   5 compensation cleared  7 read register 26   9 measure
//  10 wait for the compensation write (no limit) 11 mode 1,3,1
//  13 rate 25 Hz           15 save               17 done, 18 and above failed
// A step waiting for an acknowledgement fails after 15 s.
//
// The store holds 2000 samples and nothing is written past it: a run that
// fills it before its circle is complete is fitted as it stands and ends with
// the fit's warning (an incomplete circle when the fit itself finds nothing).
// A run's first stored sample is its own heading reference.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "attitude/magcal/dipole.h"
#include "attitude/magcal/ellipsoid_fit.h"
#include "attitude/magcal/sample_store.h"
#include "attitude/vectornav.h"
#include "attitude_pages/mag_align.h"
#include "core/clock.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "grl2/drawtext.h"
#include "grl2/lists.h"
#include "instruments/instruments.h"
#include "records/flightdata.h"
#include "ui/softkeys.h"

namespace {

constexpr uint32_t kTicksAckWait = 491520;  // 15 s for an acknowledgement
constexpr uint32_t kTicksMeasure = 1638;    // 50 ms between measurements
constexpr int32_t kMinSamples = 200;        // more than this, and ...
constexpr int32_t kFullCircle = 3600;       // ... more than a full turn, in tenths
constexpr int kMaxMeasureLogs = 5;          // "ERROR: ParseCalMeasure" lines in a run

const char kClearIron[] = "$VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,0*";

struct CalPage {
    magcal::SampleStore store;
    char message[kVnCalTextSize];  // the warning of a failed fit
    int32_t loggedStep;
    int32_t measureLogs;
};
CalPage g_cal = {{}, {}, -1, 0};

void Command(int32_t port, const char* cmd) {
    SendVnCmd(port, "%s", cmd);
    G_VnState.magcal.cmdTime = GetNowTicks();
}

bool AckOverdue(uint32_t now) { return TicksSince(now, G_VnState.magcal.cmdTime) > kTicksAckWait; }

// Tenths of a degree, rounded half away from zero; what is not a number is 0.
int32_t Tenths(float degrees) {
    const double v = std::round(static_cast<double>(degrees) * 10.0);
    if (!std::isfinite(v)) return 0;
    if (v > 1e9) return 1000000000;
    if (v < -1e9) return -1000000000;
    return static_cast<int32_t>(v);
}

void SetLine(VN_CAL_LINE& line, float y, const char* text) {
    line.y = y;
    snprintf(line.text, sizeof line.text, "%s", text);
}

// The nine values after the register number, all present and finite.
bool MeasureValues(const char* msg, int32_t length, double v[9]) {
    if (msg == nullptr || length <= 0) return false;
    char work[kVnCmdSize];
    const size_t n = static_cast<size_t>(length) < sizeof work - 1 ? static_cast<size_t>(length) : sizeof work - 1;
    std::memcpy(work, msg, n);
    work[n] = 0;
    char* star = std::strchr(work, '*');
    if (star != nullptr) *star = 0;
    char* fields[11];
    int count = 0;
    char* p = work;
    fields[count++] = p;
    while (count < 11 && (p = std::strchr(p, ',')) != nullptr) {
        *p++ = 0;
        fields[count++] = p;
    }
    if (count < 11) return false;
    for (int i = 0; i < 9; ++i) {
        const char* f = fields[2 + i];
        char* end = nullptr;
        v[i] = std::strtod(f, &end);
        if (*f == 0 || end == f || (*end != 0 && *end != ',') || !std::isfinite(v[i])) return false;
    }
    return true;
}

// The fit of the stored samples: written to the unit, or the warning shown.
// A store filled before the circle was complete ends with a warning in any
// case: such a compensation is not to be trusted.
void FitAndWrite(int32_t port, bool fullCircle) {
    VN_MAGCAL& c = G_VnState.magcal;
    std::array<double, 12> r{};
    std::string warning;
    const std::array<double, 3> mean{c.accMean[0], c.accMean[1], c.accMean[2]};
    magcal::FitEllipsoid(g_cal.store.View(), static_cast<double>(c.sampleCount), mean, c.fieldH, c.fieldV, r, warning);
    if (!fullCircle && warning.empty()) warning = magcal::kWarnInsufficient;
    if (!warning.empty()) {
        snprintf(g_cal.message, sizeof g_cal.message, "%s", warning.c_str());
        SysLog("AHRS: %s\n", g_cal.message);
        G_MagAlignStep = 18;
        return;
    }
    SendVnCmd(port,
              "$VNWRG,23,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f,%+07.4f*",
              r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11]);
    c.cmdTime = GetNowTicks();
    SysLog("AHRS: Iron Comp Matrix\n{%+07.4f,%+07.4f,%+07.4f}\n{%+07.4f,%+07.4f,%+07.4f}\n{%+07.4f,%+07.4f,%+07.4f}\n"
           "{%+07.4f,%+07.4f,%+07.4f}\n",
           r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11]);
    G_MagAlignStep = 10;
}

}  // namespace

int VnMagCalLines(int32_t step, VN_CAL_LINE lines[3]) {
    constexpr float kY1 = 372.0f, kY2 = 389.0f, kY2Saving = 390.0f, kY3 = 406.0f;
    switch (step) {
        case 0:
            SetLine(lines[0], kY1, "Mag Align Process.");
            SetLine(lines[1], kY2, "Press START to start alignment process.");
            return 2;
        case 1: case 2: case 4: case 6: case 8:
            SetLine(lines[0], kY1, "Starting Mag Align Process.");
            SetLine(lines[1], kY2, "Prepare to taxi in a complete circle.");
            return 2;
        case 3: case 5: case 7:
            return 0;
        case 9: {
            SetLine(lines[0], kY1, "Taxi in a circle...");
            lines[1].y = kY2;
            snprintf(lines[1].text, sizeof lines[1].text, "Data Points:%lu",
                     static_cast<unsigned long>(G_VnState.magcal.sampleCount));
            return 2;
        }
        case 10: case 11: case 12: case 13: case 14:
            SetLine(lines[0], kY1, "Mag cal finished. Stop taxiing");
            SetLine(lines[1], kY2Saving, "Saving cal values.");
            return 2;
        case 15: case 16:
            SetLine(lines[0], kY1, "Calibration Completed.");
            SetLine(lines[1], kY2Saving, "Saving cal values.");
            return 2;
        case 17:
            SetLine(lines[0], kY1, "Calibration Completed");
            SetLine(lines[1], kY2, "Please press Return.");
            return 2;
        default:
            break;
    }
    if (step < 0) return 0;
    SetLine(lines[0], kY1, "There was a calibration error");
    if (g_cal.message[0] == 0) {
        SetLine(lines[1], kY2, "Please Press Return.");
        return 2;
    }
    SetLine(lines[1], kY2, g_cal.message);
    SetLine(lines[2], kY3, "Please Press Return.");
    return 3;
}

const char* VnMagCalMessage() { return g_cal.message; }

void ResetVnMagCal() { g_cal = {{}, {}, -1, 0}; }

void VnMagCalPage() {
    VN_STATE& s = G_VnState;
    VN_MAGCAL& c = s.magcal;
    const int32_t port = G_AhrsPort;
    const int32_t step = G_MagAlignStep;
    const uint32_t now = GetNowTicks();

    G_timerRunning = 1;
    G_timerDir = -1;
    GRL2_FONT_LIST* const previous = G_curFontList;
    GRL2_SetCurFontList(&G_fontList3);
    DrawText(14, 27.0f, DT_TEXT_LEFT, 15.0f, 343.0f, "Magnetometer Alignment - Step %d  ", step);
    if (step != g_cal.loggedStep) {
        g_cal.loggedStep = step;
        SysLog("AHRS: MagAlign Step: %d\n", step);
    }
    VN_CAL_LINE lines[3];
    const int n = VnMagCalLines(step, lines);
    for (int i = 0; i < n; ++i) DrawText(31, 17.0f, DT_TEXT_LEFT, 15.0f, lines[i].y, "%s", lines[i].text);
    GRL2_SetCurFontList(previous);

    switch (step) {
        case 0:
            s.magCalActive = 1;
            c.sampleCount = 0;
            c.headingSum = 0;
            g_cal.message[0] = 0;
            break;
        case 1: {
            const float lat = static_cast<float>(G_FlightData.lat) * 0x1p-18f;
            const float lon = static_cast<float>(G_FlightData.lon) * 0x1p-18f;
            magcal::CalcDipoleField(lat, lon, &c.fieldH, &c.fieldV);
            Command(port, "$VNWRG,07,5*");
            G_MagAlignStep = 2;
            break;
        }
        case 2: case 4: case 6: case 8: case 12: case 14: case 16:
            if (AckOverdue(now)) G_MagAlignStep = 18;
            break;
        case 3:
            Command(port, "$VNWRG,44,1,0,5*");
            G_MagAlignStep = 4;
            break;
        case 5:
            Command(port, kClearIron);
            G_MagAlignStep = 6;
            break;
        case 7:
            Command(port, "$VNRRG,26*");
            G_MagAlignStep = 8;
            break;
        case 9:
            if (TicksSince(now, c.cmdTime) > kTicksMeasure) Command(port, "$VNRRG,252*");
            break;
        case 10:
            c.cmdTime = now;  // no limit: the write is acknowledged or the pilot leaves
            break;
        case 11:
            Command(port, "$VNWRG,44,1,3,1*");
            G_MagAlignStep = 12;
            break;
        case 13:
            Command(port, "$VNWRG,07,25*");
            G_MagAlignStep = 14;
            break;
        case 15:
            Command(port, "$VNWNV*");
            G_MagAlignStep = 16;
            break;
        case 17:
            G_softkeyRefresh = 1;
            break;
        default:
            break;
    }
}

void ParseCalMeasure(int32_t port, const char* msg, int32_t length) {
    if (G_MagAlignStep != 9) return;
    VN_MAGCAL& c = G_VnState.magcal;
    double v[9];
    if (!MeasureValues(msg, length, v)) {
        ++G_VnRun.badFields;
        if (g_cal.measureLogs < kMaxMeasureLogs) {
            ++g_cal.measureLogs;
            SysLog("ERROR: ParseCalMeasure\n");
        }
        return;
    }
    // The reference frame only turns signs: each axis keeps its column's sum.
    for (int j = 0; j < 3; ++j) {
        const double sign = c.refFrame[j] + c.refFrame[j + 3] + c.refFrame[j + 6];
        for (int g = 0; g < 3; ++g) v[3 * g + j] *= sign;
    }
    if (c.sampleCount < 0 || c.sampleCount >= magcal::SampleStore::kRows) return;  // full: nothing more is written
    const std::array<double, 3> lastMag{c.lastMag[0], c.lastMag[1], c.lastMag[2]};
    std::array<double, 3> mean{c.accMean[0], c.accMean[1], c.accMean[2]};
    const double accept = magcal::AcceptMagSample(std::span<const double>(v, 9), lastMag, c.sampleCount, mean);
    for (int k = 0; k < 3; ++k) c.accMean[k] = mean[k];
    if (accept != 1.0) return;
    if (!g_cal.store.Put(c.sampleCount, std::span<const double>(v, 6))) return;
    for (int k = 0; k < 3; ++k) c.lastMag[k] = v[k];
    const bool first = c.sampleCount == 0;
    ++c.sampleCount;
    const int32_t h = Tenths(G_FlightData.heading);
    if (!first) c.headingSum += AngleDiffTenths(h, c.lastHeading);
    c.lastHeading = h;
    const bool fullCircle = std::abs(c.headingSum) > kFullCircle;
    if (c.sampleCount > kMinSamples && fullCircle)
        FitAndWrite(port, true);
    else if (c.sampleCount >= magcal::SampleStore::kRows)
        FitAndWrite(port, false);
}

void InstallAttitudePagesHooks() { G_vnCalHooks = {ParseCalMeasure, ResetVnMagCal}; }
