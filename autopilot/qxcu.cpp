// The control head: its framer, the command table and handlers, the senders,
// the state sent at start and the repeat while the head is silent, and the
// modes it is told after a change of the CDI source (a request of the layer
// below, taken on the framer's step).
//
// The link has no checksum. A value that is not a whole int32 decimal counts
// as missing, so a corrupted "$A,..." cannot set the altitude bug to 0; and a
// line longer than the parse buffer is dropped whole rather than cut.
#include "autopilot/qxcu.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "autopilot/ap_control.h"
#include "autopilot/ap_math.h"
#include "autopilot/setters.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/power_state.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/navsource.h"
#include "devices/serial.h"
#include "netevent/netevent.h"
#include "records/airdata.h"
#include "records/engine_values.h"
#include "records/flightdata.h"
#include "ui/knobs.h"
#include "ui/screen.h"
#include "ui/softkeys.h"

QXCU_STATE G_qxcu = {0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}};
static_assert(kSerialPortCount == 9, "one framer state per port record");

namespace {

constexpr int32_t kNoSource = 4;
constexpr int32_t kStdBaro = 29921;
constexpr int32_t kClockShown = 10, kTimerShown = 20;
constexpr int32_t kRingMask = kSerialRingSize - 1;

// The lines of one sender, written with one SerialWrite.
class Lines {
public:
    void Add(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
        if (used_ >= sizeof buf_ - 1) return;
        va_list ap;
        va_start(ap, fmt);
        const int n = vsnprintf(buf_ + used_, sizeof buf_ - used_, fmt, ap);
        va_end(ap);
        if (n > 0) used_ = std::min(used_ + static_cast<size_t>(n), sizeof buf_ - 1);
    }
    void Send(int32_t port) const {
        if (used_ > 0) SerialWrite(port, reinterpret_cast<const uint8_t*>(buf_), static_cast<int32_t>(used_));
    }

private:
    char buf_[128] = {};
    size_t used_ = 0;
};

bool BaroInHpa() {
    const int32_t u = G_instLimits[ALTITUDE].UNITS;
    return u == 2 || u == 3;
}

// ---- lines the senders build ----

void BaroLines(Lines& l) {
    const bool hpa = BaroInHpa();
    const double baro = G_AirData.baro;
    l.Add(hpa ? "$BUH\r\n" : "$BUI\r\n");
    l.Add("$B,%d\r\n", static_cast<int>(hpa ? ap::Round(baro * 0.001 * 33.86388) : ap::Round(baro * 0.1)));
    l.Add("$BSN\r\n");
}

void ModeLines(Lines& l, uint8_t lat, uint8_t vert) {
    l.Add("$FDE\r\n$FDA\r\n");
    l.Add(vert == 5 ? "$AV\r\n" : "$AA\r\n");
    l.Add(vert == 6 ? "$VAE\r\n" : "$VAD\r\n");
    l.Add(lat == 2 ? "$HN\r\n" : "$HH\r\n");
    l.Add(lat == 3 ? "$LAE\r\n" : "$LAD\r\n");
}

void SendOne(int32_t port, const char* fmt, int32_t value) {
    Lines l;
    l.Add(fmt, static_cast<int>(value));
    l.Send(port);
}

int32_t DimForHead() { return ap::Round(GetDimLevel() * 150.0 / 1000.0); }

// ---- handlers ----

// The reply a mode command gives, with the modes told to the other displays.
void ModesChanged(int32_t port) {
    SendEvent(NET_EV_AP_MODES, G_NVRam.apLatMode, G_NVRam.apVertMode, 0, 0, 1);
    QXCU_SendModesTo(port);
}

void Baro(int32_t port, const char* value, int32_t length) {
    int32_t v = 0;
    if (!QxcuValue(value, length, &v)) return;
    const double baro = BaroInHpa() ? v * 1000.0 * 0.029529989 : v * 10.0;
    SetBaro(ap::Round(baro), 1);
    SendEvent(NET_EV_BARO, G_AirData.baro);
    QXCU_SendBaroTo(port);
}

void BaroStandard(int32_t, const char*, int32_t) {
    SetBaro(kStdBaro, 1);
    SendEvent(NET_EV_BARO, G_AirData.baro);
    G_qxcu.stdBaro = 1;
}

void BaroSet(int32_t, const char*, int32_t) { G_qxcu.stdBaro = 0; }

void NextSource(int32_t port, const char*, int32_t) {
    G_Nav.crsSel = NextCrsSource(G_Nav.crsSel, 0);
    ApplyCrsSel();
    if (G_Nav.brgSel != kNoSource) {
        G_Nav.brgSel = G_Nav.crsSel;
        ApplyBrgSel();
    }
    if (G_pageId == kPageSixPack) InitScreenConfig();
    SendEvent(NET_EV_NAV_SOURCES, G_Nav.crsSel, G_Nav.brgSel, 0, 0, 1);
    QXCU_SendCourseTo(port);
}

// The head's heading is the magnetic one, as its heading bug is: the snapshot's
// `heading` turns true once a GPS is valid.
void HeadingQuery(int32_t port, const char*, int32_t) {
    SendOne(port, "$H,%d\r\n", ap::Round(G_FlightData.headingMag));
}

void Course(int32_t port, const char* value, int32_t length) {
    int32_t v = 0;
    if (QxcuValue(value, length, &v)) {
        SetCourse(v, 1);
        // The course the setter changed: a NAV source's OBS, else the GPS course.
        const int32_t sel = G_Nav.crsSel;
        if (sel >= 0 && sel <= kNoSource) {
            const NAV_SOURCE* s = NavSource(sel);
            SendEvent(NET_EV_COURSE, s->activePart == 2 ? s->obs : s->obsCourse, sel, s->activePart);
        }
    }
    QXCU_SendCourseTo(port);
}

void TimerStartStop(int32_t, const char*, int32_t) {
    G_clockMode = kTimerShown;
    if (G_timerRunning)
        StopTimer();
    else
        StartTimer();
}

void TimerReset(int32_t, const char*, int32_t) {
    StopTimer();
    ResetTimer();
    G_clockMode = kClockShown;
}

void Modes(int32_t port, const char*, int32_t) { QXCU_SendModesTo(port); }

template <int32_t Mode>
void Lateral(int32_t port, const char*, int32_t) {
    SetApLateralMode(Mode, 1);
    ModesChanged(port);
}

template <int32_t Mode>
void Vertical(int32_t port, const char*, int32_t) {
    SetApVerticalMode(Mode, 1);
    ModesChanged(port);
}

void HeadingBug(int32_t port, const char* value, int32_t length) {
    int32_t v = 0;
    if (QxcuValue(value, length, &v)) {
        SetHdgBug(v, 1);
        SendEvent(NET_EV_HDG_BUG, G_Nav.hdgBug);
    }
    QXCU_SendHdgBugTo(port);
}

void Dim(int32_t port, const char* value, int32_t length) {
    int32_t v = 0;
    if (QxcuValue(value, length, &v)) {
        SetDim(ap::Sat(int64_t{v} * 1000 / 150, INT32_MIN, INT32_MAX), 1);
        SendEvent(NET_EV_DIM, GetDimLevel() * 100 / 1000);
    }
    QXCU_SendDimTo(port);
}

void AltitudeBug(int32_t port, const char* value, int32_t length) {
    int32_t v = 0;
    if (QxcuValue(value, length, &v)) {
        SetAltBug(v, 1);
        SendEvent(NET_EV_ALT_BUG, G_Nav.altBug);
        ApNavUpdate();
    }
    QXCU_SendAltBugTo(port);
}

void VsBug(int32_t port, const char* value, int32_t length) {
    int32_t v = 0;
    if (QxcuValue(value, length, &v)) {
        SetVsBug(v, 1);
        SendEvent(NET_EV_VS_BUG, G_NVRam.vsBug);
        G_softkeyRefresh = 1;
    }
    QXCU_SendVsBugTo(port);
}

void AltitudeQuery(int32_t port, const char*, int32_t) {
    SendOne(port, "$Y,%d\r\n", ap::Round(G_FlightData.altitude));
}

void VsQuery(int32_t port, const char*, int32_t) {
    SendOne(port, "$Z,%d\r\n", ap::Round(std::fabs(static_cast<double>(G_FlightData.vs))));
}

void All(int32_t port, const char*, int32_t) { QXCU_SendAll(port); }

}  // namespace

const char G_qxcuCmdNames[kQxcuCmdCount][16] = {
    "$B",   "$BSY", "$BSN", "$BUH", "$BUI", "$NS",  "$XG", "$X",   "$C",  "$TI", "$TR", "$FDE",
    "$FDD", "$FDH", "$FDA", "$LAE", "$LAD", "$HH",  "$HN", "$H",   "$VAD", "$VAE", "$D", "$A",
    "$V",   "$Y",   "$Z",   "$YG",  "$ZG",  "$AV",  "$AA", "$PF",  "$PR", "$GA",  "$GD",
};

const QxcuHandler G_qxcuCmdFuncs[kQxcuCmdCount] = {
    Baro,          // $B
    BaroStandard,  // $BSY
    BaroSet,       // $BSN
    nullptr,       // $BUH
    nullptr,       // $BUI
    NextSource,    // $NS
    HeadingQuery,  // $XG
    nullptr,       // $X
    Course,        // $C
    TimerStartStop,  // $TI
    TimerReset,    // $TR
    Modes,         // $FDE
    Modes,         // $FDD
    Modes,         // $FDH
    Modes,         // $FDA
    Lateral<3>,    // $LAE: HARM
    Lateral<1>,    // $LAD: HDGBUG
    Lateral<1>,    // $HH
    Lateral<2>,    // $HN: HNAV
    HeadingBug,    // $H
    Vertical<4>,   // $VAD: ALTBUG
    Vertical<6>,   // $VAE: VARM
    Dim,           // $D
    AltitudeBug,   // $A
    VsBug,         // $V
    nullptr,       // $Y
    nullptr,       // $Z
    AltitudeQuery, // $YG
    VsQuery,       // $ZG
    Vertical<5>,   // $AV: VNAV
    Vertical<4>,   // $AA
    nullptr,       // $PF
    nullptr,       // $PR
    All,           // $GA
    nullptr,       // $GD
};

bool QxcuValue(const char* value, int32_t length, int32_t* out) {
    if (value == nullptr || length <= 0) return false;
    int32_t i = 0;
    const bool negative = value[0] == '-';
    if (value[0] == '-' || value[0] == '+') i = 1;
    if (i >= length) return false;
    int64_t v = 0;
    for (; i < length; ++i) {
        const char c = value[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > int64_t{INT32_MAX} + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

// ---- framer and parser ----

void QXCU_FrameMsg(int32_t port) {
    if (port < 0 || port >= kSerialPortCount) return;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    int32_t& state = G_qxcu.framerState[port];
    if (s.rP < 0 || s.rP > kRingMask) s.rP = 0;
    const int32_t end = s.wP & kRingMask;
    while (s.rP != end) {
        const uint8_t c = s.ring[s.rP];
        if (state != 0) {
            if (c == '$') {
                s.bom = s.eom = s.rP;
                state = 0;
            }
        } else if (c == '\r' || c == '\n') {
            s.eom = s.rP;
            state = 1;
            const SerialParseFn parse = G_Serial[port].fpMsgParse;
            if (parse != nullptr) {
                const int32_t length = SerialCopyMsg(&s);
                parse(s.msg, length, port);
            }
        }
        s.rP = (s.rP + 1) & kRingMask;
    }
}

void QXCU_ParseMsg(uint8_t* msg, int32_t length, int32_t port) {
    if (msg == nullptr || length <= 1 || msg[0] != '$') return;
    // The line runs to its CR or LF.
    int32_t n = 0;
    while (n < length && msg[n] != '\r' && msg[n] != '\n') ++n;
    if (n > kQxcuLineMax) return;
    char line[128] = {};
    std::memcpy(line, msg, static_cast<size_t>(n));
    int32_t nameLen = 0;
    while (nameLen < n && line[nameLen] != ',') ++nameLen;
    int cmd = -1;
    for (int i = 0; i < kQxcuCmdCount; ++i) {
        if (std::strlen(G_qxcuCmdNames[i]) == static_cast<size_t>(nameLen) &&
            std::memcmp(G_qxcuCmdNames[i], line, static_cast<size_t>(nameLen)) == 0) {
            cmd = i;
            break;
        }
    }
    if (cmd < 0) return;
    G_qxcu.lastCmdTick = GetNowTicks();
    const char* value = nameLen < n ? line + nameLen + 1 : nullptr;
    const int32_t valueLen = value != nullptr ? n - nameLen - 1 : 0;
    if (G_qxcuCmdFuncs[cmd] != nullptr) G_qxcuCmdFuncs[cmd](port, value, valueLen);
}

// ---- senders ----

void QXCU_SendBaroTo(int32_t port) {
    Lines l;
    BaroLines(l);
    l.Send(port);
}
void QXCU_SendModesTo(int32_t port) {
    Lines l;
    ModeLines(l, G_NVRam.apLatMode, G_NVRam.apVertMode);
    l.Send(port);
}
// A new CDI source (devices/navselect.cpp) asked for the modes: sent as they
// stand, ahead of the framers' step, so before any command of this pass is
// answered.
void ApTakeHeadRequest() {
    if (G_apRequests.headModesAsked == 0) return;
    G_apRequests.headModesAsked = 0;
    if (G_qxcuPort != -1) QXCU_SendModesTo(G_qxcuPort);
}
void QXCU_SendHdgBugTo(int32_t port) { SendOne(port, "$H,%d\r\n", G_Nav.hdgBug); }
void QXCU_SendCourseTo(int32_t port) { SendOne(port, "$C,%d\r\n", ap::Round(GetCdiCourse())); }
void QXCU_SendAltBugTo(int32_t port) { SendOne(port, "$A,%d\r\n", G_Nav.altBug); }
void QXCU_SendVsBugTo(int32_t port) { SendOne(port, "$V,%d\r\n", G_NVRam.vsBug); }
void QXCU_SendDimTo(int32_t port) { SendOne(port, "$D,%d\r\n", DimForHead()); }

void QXCU_SendAll(int32_t port) {
    QXCU_SendBaroTo(port);
    QXCU_SendModesTo(port);
    QXCU_SendHdgBugTo(port);
    QXCU_SendCourseTo(port);
    QXCU_SendAltBugTo(port);
    QXCU_SendVsBugTo(port);
    QXCU_SendDimTo(port);
    Lines l;
    l.Add("$GD\r\n");
    l.Send(port);
}

void QXCU_SendBaro() { QXCU_SendBaroTo(G_qxcuPort); }
void QXCU_SendModes() { QXCU_SendModesTo(G_qxcuPort); }
void QXCU_SendHdgBug() { QXCU_SendHdgBugTo(G_qxcuPort); }
void QXCU_SendCourse() { QXCU_SendCourseTo(G_qxcuPort); }
void QXCU_SendAltBug() { QXCU_SendAltBugTo(G_qxcuPort); }
void QXCU_SendVsBug() { QXCU_SendVsBugTo(G_qxcuPort); }
void QXCU_SendDim() { QXCU_SendDimTo(G_qxcuPort); }

void QXCU_PortInit() { QXCU_SendAll(G_qxcuPort); }

void QXCU_KeepAlive(int32_t port) {
    if (GetNowTicks() - G_qxcu.lastCmdTick <= kQxcuSilenceTicks) return;
    if (G_qxcu.stdBaro == 0) QXCU_SendBaroTo(port);
    QXCU_SendModesTo(port);
    QXCU_SendHdgBugTo(port);
    QXCU_SendCourseTo(port);
    QXCU_SendAltBugTo(port);
    QXCU_SendVsBugTo(port);
    QXCU_SendDimTo(port);
}

void ResetQxcuState() {
    G_qxcuPort = -1;
    G_qxcu = QXCU_STATE{0, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}};
}
