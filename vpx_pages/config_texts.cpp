// The texts the VP-X pages show for a controller type, a switch input and a
// configuration acknowledgement.
#include <cstdint>

#include "vpx/vpx_link.h"
#include "vpx_pages/vpx_setup_pages.h"

namespace {

constexpr char kTypeNames[4][16] = {"OFFLINE", "VP-X", "VP-X PRO", "VP-X SPORT"};
// Shown for the switch number modulo 12 (13 "NONE" shows as "SW-1").
constexpr char kSwitchNames[12][16] = {"ALWAYS OFF", "SW-1", "SW-2", "SW-3", "SW-4",      "SW-5",
                                       "SW-6",       "SW-7", "SW-8", "SW-9", "SW-10", "ALWAYS ON"};
constexpr int32_t kAckErrors = 10;
constexpr char kAckErrorNames[kAckErrors][32] = {"NONE",
                                                 "PARAM OUT-OF-RANGE",
                                                 "INVALID DEVICE",
                                                 "INVALID BREAKER VAL",
                                                 "INVALID SWITCH ID",
                                                 "INVALID CONFIG",
                                                 "EEPROM WRITE FAIL",
                                                 "PARAMS OUT-OF-ORDER",
                                                 "WIG-WAG CONFIG",
                                                 "BACKUP ALTERNATOR CONFIG"};

int32_t PosMod(int32_t v, int32_t n) {
    const int32_t r = v % n;
    return r < 0 ? r + n : r;
}

}  // namespace

const char* VPX_TypeName(int32_t installed) { return kTypeNames[PosMod(installed, 4)]; }

const char* VPX_SwitchName(int32_t switchId) { return kSwitchNames[PosMod(switchId, 12)]; }

const char* VPX_AckErrorText(int32_t code) {
    return code >= 0 && code < kAckErrors ? kAckErrorNames[code] : "UNKNOWN";
}
