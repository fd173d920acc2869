#include "panel/iop.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/log_sites.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "records/engine_values.h"
#include "platform/devnodes.h"
#include "panel/buttons.h"
#include "ui/knobs.h"
#include "records/vpx_mirror.h"

ANALOG_CHANNEL G_analogChannels[kAnalogChannelCount];
int32_t G_analogReadMode = 0;
uint32_t G_rpmPulseCount = 0;
int32_t G_buttonBits = 0;
IOP_STATS G_iopStats = {};

void ResetIopState() {
    memset(G_analogChannels, 0, sizeof G_analogChannels);
    G_analogReadMode = 0;
    G_rpmPulseCount = 0;
    G_buttonBits = 0;
    G_iopStats = {};
}

namespace {

constexpr uint32_t kRateWindowTicks = 1966080;  // 60 s
constexpr int kEmptyPacketsForUpdate = 10;

// hwCode, converter, pairedChannel, inputShift, filterShift, lowLimit,
// highLimit, holdLimit of the 48 channels.
struct ChannelDefault {
    int32_t hwCode, converter, paired, inputShift, filterShift, low, high, hold;
};
constexpr ChannelDefault kChannelDefaults[kAnalogChannelCount] = {
    {0x87, 2, 44, 0, 4, 500, 32700, 30},     // 0 ALTITUDE
    {0xC7, 2, 44, 3, 4, 20, 4050, 50},       // 1 SENSORTEMP
    {0x97, 2, 44, 0, 4, 500, 32700, 40},     // 2 WINGPRES
    {0xD7, 2, 44, 0, 4, 500, 32700, 40},     // 3 AIRSPEED
    {0xA7, 2, 44, 0, 4, 20, 32700, 50},      // 4 BATVOLTS
    {0xE7, 2, 44, 0, 4, 20, 32700, 50},      // 5 VOLTS
    {0xF7, 2, 44, 1, 4, 8000, 11500, 50},    // 6 OAT
    {0xB7, 2, 44, 0, 4, 20, 32700, 50},      // 7 BACKVOLTS
    {0x87, 2, 44, 0, 4, 20, 32700, 50},      // 8 VERTSPEED
    {0xDC00, 1, 44, 0, 4, 20, 4050, 50},     // 9 FUEL_COMP
    {0xCC00, 1, 44, 0, 2, 20, 4050, 50},     // 10 RPM
    {0x4C00, 1, 44, 0, 4, 20, 4050, 50},     // 11 MANIFOLD
    {0x5C00, 1, 44, 0, 4, 1, 4050, 50},      // 12 FUEL_PSI
    {0xCC00, 1, 44, 0, 4, 20, 4050, 50},     // 13 FUEL_FLOW
    {0x0C00, 1, 14, 0, 4, 20, 4050, 50},     // 14 AMPS_SHUNT
    {0x0C00, 1, 15, 0, 4, 20, 4050, 50},     // 15 AMPS_HALL
    {0x3C00, 1, 44, 0, 4, 1, 4050, 50},      // 16 OIL_PSI
    {0x2C00, 1, 44, 0, 4, 20, 4050, 50},     // 17 OIL_TEMP
    {0x1C00, 1, 44, 0, 4, 20, 4050, 50},     // 18 CARB_TEMP
    {0x0C00, 1, 19, 0, 5, 0, 4095, 50},      // 19 TANK_1
    {0x0C00, 1, 20, 0, 5, 0, 4095, 50},      // 20 TANK_2
    {0x0C00, 1, 21, 0, 5, 0, 4095, 50},      // 21 TANK_3
    {0x0C00, 1, 22, 0, 5, 0, 4095, 50},      // 22 TANK_4
    {0x6C00, 1, 44, 0, 4, 0, 4095, 50},      // 23 ELEV_TRIM
    {0x8C00, 1, 44, 0, 4, 0, 4095, 50},      // 24 AIL_TRIM
    {0x7C00, 1, 44, 0, 4, 0, 4095, 50},      // 25 FLAP_ANG
    {0x9C00, 1, 44, 0, 5, 5, 4095, 50},      // 26 EGT_1
    {0x9C00, 1, 19, 0, 5, 5, 4095, 50},      // 27 EGT_2
    {0x9C00, 1, 20, 0, 5, 5, 4095, 50},      // 28 EGT_3
    {0x9C00, 1, 15, 0, 5, 5, 4095, 50},      // 29 EGT_4
    {0x9C00, 1, 47, 0, 5, 5, 4095, 50},      // 30 EGT_5
    {0x9C00, 1, 21, 0, 5, 5, 4095, 50},      // 31 EGT_6
    {0x9C00, 1, 22, 0, 5, 5, 4095, 50},      // 32 TIT_1
    {0x9C00, 1, 14, 0, 5, 5, 4095, 50},      // 33 TIT_2
    {0xAC00, 1, 44, 0, 5, 5, 4095, 50},      // 34 CHT_1
    {0xAC00, 1, 19, 0, 5, 5, 4095, 50},      // 35 CHT_2
    {0xAC00, 1, 20, 0, 5, 5, 4095, 50},      // 36 CHT_3
    {0xAC00, 1, 15, 0, 5, 5, 4095, 50},      // 37 CHT_4
    {0xAC00, 1, 47, 0, 5, 5, 4095, 50},      // 38 CHT_5
    {0xAC00, 1, 21, 0, 5, 5, 4095, 50},      // 39 CHT_6
    {0xCC00, 1, 44, 0, 4, 20, 4050, 50},     // 40 HP
    {0xCC00, 1, 44, 0, 4, 20, 4050, 50},     // 41 HOBBS_TIME
    {0xCC00, 1, 44, 0, 4, 20, 4050, 50},     // 42 TACH_TIME
    {0xCC00, 1, 44, 0, 4, 20, 4050, 50},     // 43 TODAY_TIME
    {0x0C00, 1, 44, 0, 5, 20, 4050, 50},     // 44 THRMCPL_TEMP
    {0xCC00, 1, 44, 0, 4, 20, 4050, 50},     // 45 CLOCK
    {0xCC00, 1, 44, 0, 4, 20, 4050, 50},     // 46 FLIGHT_TIME
    {0x0C00, 1, 47, 0, 4, 20, 4050, 50},     // 47 COOL_TEMP
};

int32_t Clamp32(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Round half away from zero, limited to the int32 range.
int32_t RoundToInt32(double v) {
    if (!(v == v)) return 0;  // NaN
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(std::round(v));
}

int ShiftOf(int32_t s) { return s < 0 ? 0 : (s > 30 ? 30 : s); }

// acc moves by 1/2^filterShift of the difference; value = offset + acc >> accShift.
// 64-bit intermediates: a reading from the processor can never overflow it.
void FilterStep(ANALOG_CHANNEL& c, int32_t x, bool preload) {
    const int accShift = ShiftOf(c.accShift);
    const int64_t scaled = static_cast<int64_t>(x) * (int64_t{1} << accShift);
    int64_t acc = preload ? scaled : c.acc;
    acc += (scaled - acc) >> ShiftOf(c.filterShift);
    c.acc = Clamp32(acc);
    c.value = Clamp32(int64_t{c.offset} + (acc >> accShift));
}


void HandleVersionPacket(const IOP_PACKET& p) {
    char ver[2] = {static_cast<char>(p.b[1]), static_cast<char>(p.b[3])};
    memcpy(G_NVRam.icVersion, ver, sizeof ver);
    WriteNVRam(1);
    G_iopStats.versionPackets++;
    SysLog("INFO: IC Version: %c.%c, %d\n", ver[0], ver[1], G_iopStats.versionPackets);
}

// Detents the packets of the frame being read add to each knob (0 main, 1
// second); applied, with the acceleration, once the frame is read.
int32_t g_frameDetents[2] = {};

void HandleKeyPacket(const IOP_PACKET& p, uint32_t now) {
    const IopKeyFields f = IopDecodeKeyPacket(p, TwoKnobPanel());
    G_buttonBits = f.keyBits;
    const bool turned = f.up[0] || f.down[0] || f.up[1] || f.down[1];
    if (turned && (G_buttonBits != 0 || G_keyEvent != 0)) {
        if (LogSiteDue(kLogSiteKnobsAndButtons)) SysLog("INFO: Knobs and Buttons in same packet %02X%02X%02X%02X\n", p.b[0], p.b[1], p.b[2],
               p.b[3]);
        return;
    }
    if (G_keyEvent == 0) G_keyEvent = DecodeButtons();
    KNOB* knobs[2] = {&G_knobRight, &G_knobLeft};
    for (int k = 0; k < 2; ++k) {
        if (f.up[k] == 0 && f.down[k] == 0) continue;
        g_frameDetents[k] += f.up[k] - f.down[k];
        knobs[k]->lastTurnTick = now;
    }
    G_iopStats.emptyPackets = 0;
}

// Knob acceleration: more than one detent in a frame (in one packet or in
// several) is a fast turn and counts three times. Only what this frame
// brought is tripled, never a count the router has not taken yet.
void ApplyFrameDetents() {
    KNOB* knobs[2] = {&G_knobRight, &G_knobLeft};
    for (int k = 0; k < 2; ++k) {
        int32_t n = g_frameDetents[k];
        g_frameDetents[k] = 0;
        if (n > 1 || n < -1) n *= 3;
        knobs[k]->detents += n;
    }
}

// Returns true when the packet was bad or empty (the frame has errors).
bool HandlePacket(const IOP_PACKET& p, uint32_t now) {
    if (p.b[0] == kIopVersionByte) {
        HandleVersionPacket(p);
        return false;
    }
    const uint8_t calc = IopCheckByte(p.b[0], p.b[1], p.b[2]);
    if (calc == p.b[3]) {
        HandleKeyPacket(p, now);
        return false;
    }
    if (IopIsEmptyPacket(p)) {
        if (++G_iopStats.emptyPackets > kEmptyPacketsForUpdate) {
            SysLog("Forcing PSOC update \n");
            UpdatePsocFirmware(1);
            G_iopStats.emptyPackets = 0;
        }
        return true;
    }
    G_iopStats.badPackets++;
    memcpy(G_iopStats.lastBad, p.b, 4);
    G_iopStats.lastBadCalc = calc;
    return true;
}

}  // namespace

void InitAnalogChannels() {
    for (int ch = 0; ch < kAnalogChannelCount; ++ch) {
        const ChannelDefault& d = kChannelDefaults[ch];
        ANALOG_CHANNEL c = {};
        c.hwCode = d.hwCode;
        c.converter = d.converter;
        c.pairedChannel = d.paired;
        c.inputShift = d.inputShift;
        c.accShift = 8;
        c.filterShift = d.filterShift;
        c.lowLimit = d.low;
        c.highLimit = d.high;
        c.holdLimit = d.hold;
        G_analogChannels[ch] = c;
    }
}

int32_t GetAnalogValue(int32_t channel) {
    if (channel < 0 || channel >= kAnalogChannelCount) return 0;
    return G_analogChannels[channel].value;
}

int32_t FilterAnalogChannel(int32_t channel, int32_t raw) {
    if (channel < 0 || channel >= kAnalogChannelCount) return 0;
    ANALOG_CHANNEL& c = G_analogChannels[channel];
    c.lastTick = GetNowTicks();
    int32_t x = raw >> ShiftOf(c.inputShift);

    if (channel == OAT) {
        // Spike hold: an out-of-range reading repeats the last value for up to
        // holdLimit readings; after it returns, the count runs down first.
        const bool outside = x < c.lowLimit || x > c.highLimit;
        if (outside && c.holdCount < c.holdLimit) {
            c.holdCount++;
            x = c.value - c.offset;
        } else if (!outside && c.holdCount > 0) {
            c.holdCount--;
            x = c.value - c.offset;
        }
    }

    if (channel == ELEV_TRIM || channel == AIL_TRIM || channel == FLAP_ANG) {
        int32_t position = 0;
        if (G_modules[MOD_VPX].hwMode != OFFLINE && VPX_TrimFlapPosition(channel, &position)) {
            c.value = position;
        } else {
            c.value = x;
        }
        return c.value;
    }

    FilterStep(c, x, G_upTime < 10);

    if (G_engineCfg.engineType == ENGINE_ROTAX) {
        if (channel == CHT_1) c.value = G_analogChannels[TANK_3].value;
        if (channel == CHT_2) c.value = G_analogChannels[TANK_4].value;
    }
    return c.value;
}

void UpdatePulseChannels(int32_t channel, const PULSE_RECORD& r) {
    if (channel != RPM && channel != FUEL_FLOW) return;
    if (channel == RPM) G_rpmPulseCount = r.pulseCount;
    if (r.intervals == 0 || r.timeBase == 0) return;

    int32_t rate = 0;
    if (r.nowStamp - r.lastStamp < r.timeBase) {
        const float period = static_cast<float>(r.lastStamp - r.firstStamp) / static_cast<float>(r.intervals);
        if (period != 0.0f) rate = RoundToInt32(static_cast<float>(r.timeBase) / period * 100.0f);
    }
    FilterStep(G_analogChannels[channel], rate, false);

    if (channel != FUEL_FLOW) return;
    FUEL_FLOW_STATE& f = G_fuelFlow;
    if (!f.refValid || r.pulseCount < f.lastCount) {
        // First record since start or since the flow state was cleared, or a
        // count that went back (the processor restarted): a new reference, so
        // that the difference is never taken as fuel.
        if (f.refValid) {
            static int logged = 0;
            if (logged++ < 5) {
                SysLog("WARNING: Fuel flow pulse count went back from %u to %u, new reference\n",
                       f.lastCount, r.pulseCount);
            }
        }
        f.refValid = 1;
        f.lastCount = r.pulseCount;
        f.lastTick = r.nowStamp;
    }
    const uint32_t pulses = r.pulseCount - f.lastCount;
    f.lastCount = r.pulseCount;
    const int32_t k = G_instLimits[FUEL_FLOW].SHIFT_ADJ;  // K_FACTOR
    const double fuel = static_cast<double>(pulses) / (k != 0 ? k * 10.0 : 10.0);
    f.volumeAcc += fuel;
    f.ticksAcc += r.nowStamp - f.lastTick;
    f.lastTick = r.nowStamp;

    if (G_modules[MOD_ENG].netMode != NET_RCV) {
        const double used = G_NVRam.galsUsed + fuel;
        const double rem = G_NVRam.galsRem - fuel;
        G_NVRam.galsUsed = used;
        G_NVRam.galsRem = rem;
        G_instValue[FUEL_COMP].value = RoundToInt32(static_cast<float>(used));
        G_instValue[FUEL_COMP].auxValue = RoundToInt32(static_cast<float>(rem));
    }
}

void UpdateAnalogRef(int32_t channel) {
    if (channel < 0 || channel >= kAnalogChannelCount) return;
    ANALOG_CHANNEL& c = G_analogChannels[channel];
    int ref;
    if (channel == ALTITUDE || channel == WINGPRES || channel == AIRSPEED) {
        ref = SENSORTEMP;
    } else if (channel >= EGT_1 && channel <= CHT_6) {
        ref = THRMCPL_TEMP;
    } else {
        c.offset = 0;
        return;
    }
    const int32_t refValue = G_analogChannels[ref].value;
    if (refValue == 0) return;
    const INST_CAL& cal = G_instCal[channel];
    const int64_t d = std::llabs(int64_t{cal.TEMP_CAL_AD_VALUE} - refValue);
    const int32_t slope = cal.TEMP_CAL_AD_VALUE < refValue ? cal.HI_TEMP_SLOPE : cal.LOW_TEMP_SLOPE;
    const float product = static_cast<float>(d) * static_cast<float>(slope);
    c.offset = RoundToInt32(static_cast<double>(product) * 0.01);
}

void ButIO(const uint8_t* data, int32_t length) {
    ++G_iopStats.frames;
    if (data == nullptr || length < static_cast<int32_t>(kIopFrameSize)) {
        G_iopStats.shortFrames++;
        return;
    }
    const uint32_t now = GetNowTicks();
    const int blocks = length == static_cast<int32_t>(kIopFrameLongSize) ? 4 : 1;
    bool errors = false;

    for (int b = 0; b < blocks; ++b) {
        const uint8_t* block = data + kIopBlockOffsets[b];
        // A count outside 0..8 cannot be trusted beyond the slots there are.
        int32_t count = static_cast<int32_t>(IopGetLe32(block));
        if (count < 0) count = 0;
        if (count > kIopPacketsPerBlock) count = kIopPacketsPerBlock;
        for (int i = 0; i < count; ++i) {
            IOP_PACKET p;
            memcpy(p.b, block + 4 + 8 * i, 4);
            if (HandlePacket(p, now)) errors = true;
        }
    }
    ApplyFrameDetents();

    for (const IopAnalogGroup& g : kIopAnalogGroups) {
        for (int j = 0; j < 8; ++j) FilterAnalogChannel(g.channels[j], IopGetAnalogSlot(data + g.offset + 8 * j));
    }
    for (int s = 0; s < kIopSelectedSlots; ++s) {
        const uint8_t* slot = data + kIopSelectedOffset + 8 * s;
        FilterAnalogChannel(kIopSelectedChannels[IopGetSelectedInput(slot)], IopGetSelectedReading(slot));
    }
    FilterAnalogChannel(ALTITUDE, IopGetAltitude18(data + kIopAltitude18Offset));

    UpdatePulseChannels(RPM, IopGetPulseRecord(data + kIopRpmPulseOffset));
    UpdatePulseChannels(FUEL_FLOW, IopGetPulseRecord(data + kIopFuelPulseOffset));

    if (errors && now - G_iopStats.rateTick > kRateWindowTicks) {
        const double rate = G_iopStats.badPackets * static_cast<double>(kRateWindowTicks) /
                            static_cast<double>(now - G_iopStats.rateTick);
        G_iopStats.rateTick = now;
        G_iopStats.badPackets = 0;
        if (rate > 0.1) {
            SysLog("ERROR: ButIO CRC Rate of %.1f per Min\n", rate);
            const uint8_t* bad = G_iopStats.lastBad;
            SysLog("ButIO: %02x %02x %02x %02x calc: %02x\n", bad[0], bad[1], bad[2], bad[3],
                   G_iopStats.lastBadCalc);
        }
    }
}

void InitPsocLink() {
    if (!FileExists(kSpiNodePath) ||
        !FileOpen(kSpiNodePath, kSlotSpi, kFileRead | kFileWrite | kFileNonblock, ButIO)) {
        SysLog("ERROR: Unable to open SPI driver - %s\n", kSpiNodePath);
        return;
    }
    BlockingDelay(164);
    UpdatePsocFirmware(0);
}
