// The VP-X flap and trim pages of the set-up mode: the motors' configuration
// and jogging them from the page (knob push, arrow keys, a held key repeating
// every 0.2 s).
#include <cstdint>
#include <cstdio>

#include "core/numeric.h"
#include "core/tick.h"
#include "panel/buttons.h"
#include "ui/calpage.h"
#include "vpx_pages/config_page.h"
#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_setup_pages.h"

namespace vpxcfg {

namespace {

// The tick count runs at 32768 per second, so 0.2 s is 6553.6 ticks, rounded up to 6554.
constexpr uint32_t kJogRepeatTicks = 6554;  // 0.2 s
// Bits of the configuration's flags byte. The motor state bytes below use the same two values with
// other meanings, so the two sets must not be mixed.
constexpr uint8_t kCtrlPosition = 0x80, kPolarityRev = 0x20;
constexpr uint8_t kMotorEnable = 0x80, kMotorFault = 0x20;

// One state per page, so each page keeps its own selected item while another is shown.
PageState g_flap = kPageStart, g_roll = kPageStart, g_pitch = kPageStart;

// One motor's jog: its record, the sender, the two arrow keys (event and
// held key) for direction 0 and 1, and the texts of the fourth softkey and
// the knob label.
struct Motor {
    // Points into G_Vpx, so the jog outlives a pass and the page holds no copy of it.
    VPX_JOG* jog;
    int32_t device;  // 0 flaps, 29 roll, 30 pitch
    // Each number serves twice: as the event that starts a jog and as the index into G_buttonState
    // that tells whether the key is still down.
    int32_t key0, key1;
    const char* dirName[2];
    // Entries 0 and 1 name the move a push would start, 2 and 3 the running move.
    const char* knobName[4];  // by 2 * active + direction
};

void Send(const Motor& m) {
    if (m.device == 0) VPX_SendFlapJog();
    else VPX_SendTrimJog(m.device);
}

// A jog of the knob push lasts while the push is held: the link's repeat,
// which otherwise knows only the arrow keys, learns it from byPush.
void StartJog(const Motor& m, uint8_t direction, bool byPush) {
    // The record is filled before Send, because the senders get no direction as an argument.
    m.jog->direction = direction;
    m.jog->active = 1;
    m.jog->byPush = byPush ? 1 : 0;
    Send(m);
}

// While a jog runs: sent again every 0.2 s while one of its keys or the knob
// push is held, else it ends.
void RepeatJog(const Motor& m) {
    VPX_JOG& jog = *m.jog;
    // Until the interval has passed nothing is checked, so a released key is noticed only at the
    // next repeat time, not at once.
    if (jog.active == 0 || TicksSince(GetNowTicks(), jog.sendTick) <= kJogRepeatTicks) return;
    // Any of the three inputs keeps the jog alive, whichever one started it.
    const bool held = G_buttonState[m.key1].pressed != 0 || G_buttonState[m.key0].pressed != 0 ||
                      G_buttonState[kKeyKnob0Push].pressed != 0;
    if (held) {
        Send(m);
    } else {
        // The jog ends by no longer being repeated; no stop message is sent from here.
        jog.active = 0;
        jog.byPush = 0;
    }
}

// The jog keys of a page; false for any other event.
bool JogKey(const PageState& p, const Motor& m, int32_t event) {
    // Tested before the item, so the arrow keys jog even while the name is selected.
    if (event == m.key0 || event == m.key1) {
        StartJog(m, event == m.key0 ? 0 : 1, false);
        return true;
    }
    // On the name item, select and push are left to CommonKey.
    if (p.item == 0) return false;
    switch (ShortKey(event)) {
    // Only the remembered direction flips and nothing is sent; the next push starts a jog that
    // way.
    case kCalKeySelect: m.jog->direction = m.jog->direction == 0 ? 1 : 0; return true;
    case kCalKeyPush: StartJog(m, m.jog->direction, true); return true;
    default: return false;
    }
}

const char* KnobLabel(const PageState& p, const Motor& m) {
    if (p.item == 0) return "<-ADJ->";
    // With active 1 and direction 0, k is 2, which on the pitch page gives "<STOP DN>". Values
    // outside 0 to 3 give the error text instead of reading past the array.
    const int32_t k = 2 * m.jog->active + m.jog->direction;
    return k >= 0 && k < 4 ? m.knobName[k] : "<ERROR>";
}

const char* FourthKey(const PageState& p, const Motor& m) {
    if (p.item == 0) return "DELETE";
    // Any direction other than 1 counts as 0, which keeps the index inside dirName.
    return m.dirName[m.jog->direction == 1 ? 1 : 0];
}

// Keys, knob and the jog repeat of a pass; returns the page to show next.
template <typename Knob>
int32_t Handle(PageState& p, const PageDef& d, const Motor& m, Knob knob) {
    BeginPage(p, d);
    int32_t result = d.self;
    const int32_t event = TakeKey();
    // The jog keys have first claim on an event. CommonKey sees only what they refuse, and it
    // alone can change the page returned.
    if (event != 0 && !JogKey(p, m, event)) CommonKey(p, d, event, &result);
    const int32_t count = TakeKnob();
    if (count != 0) {
        // The knob edits the name on item 0 and goes to the page's own function for the other
        // items.
        if (p.item == 0) NameKnob(p, d.name, count);
        else knob(p.item, count);
    }
    RepeatJog(m);
    // Set last, so the labels show the item, direction and jog state left by this pass's input.
    PageSoftkeys(FourthKey(p, m), KnobLabel(p, m));
    return result;
}

uint8_t Toggle(uint8_t flags, uint8_t bit) { return static_cast<uint8_t>(flags ^ bit); }
uint8_t WrapByte(uint8_t v, int32_t count) { return static_cast<uint8_t>(WrapIndex(v, 256, count)); }
const char* OnOff(uint8_t flags) { return (flags & kVpxCfgEnable) != 0 ? " ON " : " OFF "; }
const char* Polarity(uint8_t flags) { return (flags & kPolarityRev) != 0 ? " REV " : " STD "; }

// labels and values run in parallel by item number, and both need at least items entries.
// values[0] is not read, since the name row draws itself.
void DrawRows(float x, float row, const PageState& p, const char* name, const char* const* labels,
              const char* const* values, int32_t items) {
    DrawNameItem(x, row, labels[0], p, name);
    for (int32_t i = 1; i < items; ++i) DrawItem(x, row + kRow * static_cast<float>(i), labels[i], values[i], p.item == i);
}

// The motor's position line of a trim page and its flags.
float DrawMotorHeader(float x, float y, const char* fmt, int32_t posByte, int32_t flagByte, const PageDef& d) {
    // fmt must take exactly one integer, the position byte.
    char title[40], flags[40];
    snprintf(title, sizeof title, fmt, G_Vpx.motorState[posByte]);
    const uint8_t f = G_Vpx.motorState[flagByte];
    // A flag byte of 0xA0 has both bits set and reads "Enable:1, Fault:1".
    snprintf(flags, sizeof flags, "Enable:%d, Fault:%d", (f & kMotorEnable) != 0 ? 1 : 0, (f & kMotorFault) != 0 ? 1 : 0);
    return DrawHeader(x, y, title, flags, d);
}

const Motor kFlapMotor{&G_Vpx.flapJog, 0, 11, 10, {"MOVE_UP", "MOVE_DN"},
                       {"<MOVE UP>", "<MOVE DN>", "<STOP UP>", "<STOP DN>"}};
// The keys are swapped against the flap motor: there key 11 is direction 0, here direction 1, and
// both read "UP". Keys, dirName and knobName have to change together.
const Motor kPitchMotor{&G_Vpx.pitchJog, kVpxPitchSlot, 10, 11, {"MOVE_DN", "MOVE_UP"},
                        {"<MOVE DN>", "<MOVE UP>", "<STOP DN>", "<STOP UP>"}};
const Motor kRollMotor{&G_Vpx.rollJog, kVpxRollSlot, 8, 9, {"MOVE_RHT", "MOVE_LFT"},
                       {"<MOVE RHT>", "<MOVE LFT>", "<STOP RHT>", "<STOP LFT>"}};

// Serves both trims; m.device picks the record, the item count, the labels and the header.
int32_t TrimPage(int32_t x, int32_t y, PageState& p, const Motor& m) {
    const bool pitch = m.device == kVpxPitchSlot;
    // A reference, so knob turns change the configuration in G_Vpx directly.
    VPX_TRIM_CFG& c = pitch ? G_Vpx.pitchCfg : G_Vpx.rollCfg;
    const int32_t items = pitch ? 8 : 6;
    const PageDef d{m.device, m.device, true, false, G_Vpx.dev[m.device].name, items,
                    pitch ? G_Vpx.pitchTick : G_Vpx.rollTick, G_Vpx.pinAckTick[m.device], G_Vpx.pinAck[m.device][1]};
    const int32_t result = Handle(p, d, m, [&c](int32_t item, int32_t count) {
        switch (item) {
        // A turn flips the bit once per pass, whatever its count or direction.
        case 1: c.flags = Toggle(c.flags, kVpxCfgEnable); break;
        case 2: c.flags = Toggle(c.flags, kPolarityRev); break;
        case 3: c.up = WrapByte(c.up, count); break;
        case 4: c.down = WrapByte(c.down, count); break;
        case 5: c.mid = WrapByte(c.mid, count); break;
        // The limits are given high first: 89 turned up by 3 makes 92 and is held at 90.
        case 6: c.lowPower = static_cast<uint8_t>(Clamp(c.lowPower + count, 90, 40)); break;
        // The sum is a signed int, so 2 turned down by 5 is -3 and is held at 0 instead of
        // wrapping to a large unsigned speed.
        case 7: c.lowPowerSpeed = static_cast<uint16_t>(Clamp(c.lowPowerSpeed + count, 300, 0)); break;
        default: break;
        }
    });
    const float fx = static_cast<float>(x);
    const float row = pitch ? DrawMotorHeader(fx, static_cast<float>(y), "PITCH TRIM POSITION: %03d", kVpxMotorPitch, 1, d)
                            : DrawMotorHeader(fx, static_cast<float>(y), "ROLL TRIM POSITION: %03d", kVpxMotorRoll, 1, d);
    // Eight characters just fit the longest 16-bit number: five digits, two blanks and the
    // terminator.
    char up[8], down[8], mid[8], power[8], speed[8];
    snprintf(up, sizeof up, " %d ", c.up);
    snprintf(down, sizeof down, " %d ", c.down);
    snprintf(mid, sizeof mid, " %d ", c.mid);
    snprintf(power, sizeof power, " %d ", c.lowPower);
    snprintf(speed, sizeof speed, " %d ", c.lowPowerSpeed);
    // Roll passes 6 items, so the last two texts are prepared but not drawn there.
    const char* values[8] = {"", OnOff(c.flags), Polarity(c.flags), up, down, mid, power, speed};
    static constexpr const char* kPitchLabels[8] = {
        "1. Name",           "2. Instrument ON/OFF", "3. Polarity",
        "4. Up Position",    "5. Down Position",     "6. Middle Position",
        "7. Reduced Power Setting (%)", "8. Reduced Power Speed (KTS)"};
    static constexpr const char* kRollLabels[6] = {"1. Name",          "2. Instrument ON/OFF", "3. Polarity",
                                                   "4. Left Position", "5. Right Position",    "6. Middle Position"};
    DrawRows(fx, row, p, d.name, pitch ? kPitchLabels : kRollLabels, values, items);
    return result;
}

}  // namespace

// Resets the page states only; the jog records in G_Vpx are left as they are.
void ResetMotorPages() { g_flap = g_roll = g_pitch = kPageStart; }

}  // namespace vpxcfg

using namespace vpxcfg;

int32_t VPX_FlapPage(int32_t x, int32_t y) {
    PageState& p = g_flap;
    VPX_FLAP_CFG& c = G_Vpx.flapCfg;
    const PageDef d{0, 0, true, false, G_Vpx.dev[0].name, 12, G_Vpx.flapTick, G_Vpx.pinAckTick[0], G_Vpx.pinAck[0][1]};
    // The case numbers are item numbers counted from 0, one less than the number in the label:
    // case 2 is "3. Circuit Breaker (Amps)".
    const int32_t result = Handle(p, d, kFlapMotor, [&](int32_t item, int32_t count) {
        switch (item) {
        case 1: c.flags = Toggle(c.flags, kVpxCfgEnable); break;
        case 2: c.breaker = static_cast<uint8_t>(Clamp(c.breaker + OddStep(count), 10, 1)); break;
        case 3: c.flags = Toggle(c.flags, kCtrlPosition); break;
        case 4: c.flags = Toggle(c.flags, kPolarityRev); break;
        case 5: c.up = WrapByte(c.up, count); break;
        case 6: c.down = WrapByte(c.down, count); break;
        case 7: c.mid1 = WrapByte(c.mid1, count); break;
        case 8: c.mid2 = WrapByte(c.mid2, count); break;
        case 9: c.overspeed = WrapByte(c.overspeed, count); break;
        // 501 values, so the speed covers 0 to 500.
        case 10: c.maxSpeed = static_cast<uint16_t>(WrapIndex(c.maxSpeed, 501, count)); break;
        // Kept in tenths of a second, 0 to 30; a stored 15 is shown as " 1.5 ".
        case 11: c.endpointDuration = static_cast<uint16_t>(WrapIndex(c.endpointDuration, 31, count)); break;
        default: break;
        }
    });
    const float fx = static_cast<float>(x);
    const float row = DrawMotorHeader(fx, static_cast<float>(y), "FLAP POSITION: %03d", kVpxMotorFlap, 0, d);
    char bytes[7][8], speed[8], travel[16];
    // The order here fixes what each bytes entry means in values below: bytes[0] is the breaker,
    // bytes[1] to bytes[5] the positions from up to overspeed.
    const uint8_t shown[7] = {c.breaker, c.up, c.down, c.mid1, c.mid2, c.overspeed, 0};
    for (int i = 0; i < 6; ++i) snprintf(bytes[i], sizeof bytes[i], " %d ", shown[i]);
    snprintf(speed, sizeof speed, " %d ", c.maxSpeed);
    snprintf(travel, sizeof travel, " %.1f ", c.endpointDuration * 0.1);
    const char* values[12] = {"",
                              OnOff(c.flags),
                              bytes[0],
                              (c.flags & kCtrlPosition) != 0 ? " POSITION " : " MOMENTARY ",
                              Polarity(c.flags),
                              bytes[1],
                              bytes[2],
                              bytes[3],
                              bytes[4],
                              bytes[5],
                              speed,
                              travel};
    static constexpr const char* kLabels[12] = {"1. Name",
                                                "2. Instrument ON/OFF",
                                                "3. Circuit Breaker (Amps)",
                                                "4. Control Type",
                                                "5. Polarity",
                                                "6. Up Position",
                                                "7. Down Position",
                                                "8. Middle Position 1",
                                                "9. Middle Position 2",
                                                "10. Overspeed Position",
                                                "11. Max Speed (KTS)",
                                                "12. Overtravel Time (sec)"};
    DrawRows(fx, row, p, d.name, kLabels, values, 12);
    return result;
}

int32_t VPX_RollTrimPage(int32_t x, int32_t y) { return TrimPage(x, y, g_roll, kRollMotor); }

int32_t VPX_PitchTrimPage(int32_t x, int32_t y) { return TrimPage(x, y, g_pitch, kPitchMotor); }
