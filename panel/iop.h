// The front-panel I/O processor link: keys, knobs, analog channels, pulse
// counters (frame layout in panel/iop_frame.h), and the processor's firmware update.
#pragma once
#include <cstdint>

#include "panel/iop_frame.h"

constexpr int kAnalogChannelCount = 48;

// One filtered analog input, indexed by InstNum.
struct ANALOG_CHANNEL {
    int32_t hwCode;         // converter command code (carried, not interpreted)
    int32_t converter;      // converter number (not interpreted)
    int32_t pairedChannel;  // channel sharing the physical input (not interpreted)
    int32_t inputShift;     // arithmetic right shift of each raw reading
    int32_t spare;
    int32_t accShift;       // scaling shift of the accumulator
    int32_t filterShift;    // each step moves acc by 1/2^filterShift of the difference
    int32_t acc;            // reading x 2^accShift
    int32_t value;          // filtered value (GetAnalogValue)
    int32_t offset;         // correction added to the filtered value (UpdateAnalogRef)
    int32_t lowLimit;       // lowest valid reading (after inputShift)
    int32_t highLimit;      // highest valid reading
    int32_t holdLimit;      // out-of-range readings replaced by the last value (channel 6)
    int32_t holdCount;      // current out-of-range count (channel 6)
    uint32_t lastTick;      // tick of the last reading
};
static_assert(sizeof(ANALOG_CHANNEL) == 15 * 4);

extern ANALOG_CHANNEL G_analogChannels[kAnalogChannelCount];
// 1 while the set-up pages read raw channels (Analog Read Mode).
extern int32_t G_analogReadMode;
// The running pulse count of the RPM input's last counter record (the RPM
// set-up page shows it).
extern uint32_t G_rpmPulseCount;

// Key bits of the last accepted key packet: bit k = key k (bit 0 always clear).
extern int32_t G_buttonBits;

// Link statistics.
struct IOP_STATS {
    int32_t versionPackets;  // version packets received
    int32_t emptyPackets;    // empty packets since the last accepted key packet
    uint32_t rateTick;       // tick of the last bad-packet rate evaluation
    int32_t badPackets;      // wrong check bytes since that evaluation
    uint8_t lastBad[4];      // the last bad packet ...
    uint8_t lastBadCalc;     // ... and the check byte computed for it
    int32_t shortFrames;     // frames shorter than 516 bytes (ignored)
    uint32_t frames;         // frames read since the start (ButIO calls)
};
extern IOP_STATS G_iopStats;
// Channels zero (as at load, before InitAnalogChannels), raw mode off, no key
// bits, the statistics cleared (tests).
void ResetIopState();

// Copies the 48 default channel records into G_analogChannels.
void InitAnalogChannels();
// Opens "/dev/qx4spi1.0" in FILE slot 3 with ButIO as receive callback, then
// checks the card for a firmware image (UpdatePsocFirmware(0)).
void InitPsocLink();
// The receive callback of slot 3: one frame and its byte length.
void ButIO(const uint8_t* data, int32_t length);
// One filter step of a channel with a new raw reading; returns its value.
int32_t FilterAnalogChannel(int32_t channel, int32_t raw);
// One step of pulse channel 10 (RPM) or 13 (FUEL_FLOW).
void UpdatePulseChannels(int32_t channel, const PULSE_RECORD& record);
// Recomputes a channel's temperature-compensation offset.
void UpdateAnalogRef(int32_t channel);
// The filtered value of channel 0..47 (0 for any other number).
int32_t GetAnalogValue(int32_t channel);

// A reset pulse to the processor: its reset line (GPIO 179, through the general
// writing slot) low for lowTicks, then high again. Nothing without the line.
void PulseIopReset(uint32_t lowTicks);

// The processor's firmware update from "/media/card/qxs_install/PSOC.HEX"
// (reason 0 at start, 1 forced by the link). Returns 1 when an image was sent
// and verified, else 0.
int UpdatePsocFirmware(int reason);
constexpr const char* kPsocImagePath = "/media/card/qxs_install/PSOC.HEX";
// A verified image is renamed to this, so that it is not flashed again.
constexpr const char* kPsocDonePath = "/media/card/qxs_install/PSOC.OLD";
