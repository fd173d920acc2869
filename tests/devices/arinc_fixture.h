// Common set-up of the ARINC adapter tests: an adapter of kind 5 on port 4
// serving GNAV1 (slot 0), the manual tick clock, a fresh log; and builders of
// words and frames as the adapter sends them.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "core/nvram.h"
#include "devices/arinc.h"
#include "devices/avtn.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "autopilot/ap_control.h"
#include "svn/flightdata_merge.h"
#include "tests/core/files_fixture.h"

namespace arinctest {
// A word of label `label` (octal) with a two's-complement value of n bits
// below the sign bit 31, and status ssm.
inline uint32_t Bnr(uint8_t label, int32_t value, int32_t n, uint32_t ssm = 3) {
    const uint32_t mask = (n >= 31) ? 0xFFFFFFFFu : ((1u << (n + 1)) - 1);
    return (static_cast<uint32_t>(value) & mask) << (31 - n) | ssm << 9 | label;
}
// A plain word: bits, status, label.
inline uint32_t Word(uint8_t label, uint32_t bits, uint32_t ssm = 3) { return bits | ssm << 9 | label; }

// STX '$' type number N data sum CR LF ETX.
inline std::string RawFrame(char type, int number, const std::string& data) {
    std::string f = "\x02$";
    f += type;
    f += static_cast<char>('0' + number);
    f += static_cast<char>(data.size());
    uint8_t sum = 0;
    for (char c : data) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    f += data;
    f += static_cast<char>(sum);
    f += "\r\n\x03";
    return f;
}
inline std::string Words(const std::vector<uint32_t>& words) {
    std::string d;
    for (uint32_t w : words)
        for (int i = 3; i >= 0; --i) d += static_cast<char>((w >> (8 * i)) & 0xFF);
    return d;
}
inline std::string Frame(char type, int number, const std::vector<uint32_t>& words) {
    return RawFrame(type, number, Words(words));
}
}  // namespace arinctest

class ArincTest : public FilesTest {
protected:
    static constexpr int kPort = 4;
    void SetUp() override {
        FilesTest::SetUp();
        Reset();
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        G_Serial[kPort].func = 5;
        G_Serial[kPort].fpMsgParse = ParseArincMsg;
        AssignNavSources();
        G_Nav.crsSel = G_Nav.brgSel = 0;
    }
    void TearDown() override {
        Reset();
#if defined(COCKPIT_LAYER_devices)
        ResetNavState();
#endif
        FilesTest::TearDown();
    }
    static void Reset() {
        ResetSerialState();
        ResetNVRamState();
        ResetArincState();
        ResetNavUpdateState();
#if defined(COCKPIT_LAYER_autopilot)
        ResetAutopilotState();
#endif
        ClearNavData();
        std::memset(G_AvtnBlk, 0, sizeof G_AvtnBlk);
        G_FlightData = SVN_DATA{};
        G_AhrsStatus = AHRS_STATUS{};
    }
    // One message as the framer hands it over.
    static void Feed(const std::string& msg, int port = kPort) {
        std::string copy = msg;
        ParseArincMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), port);
    }
    static ARINC_BLOCK& Blk(int slot = 0) { return G_Arinc[slot]; }
    static NAV_SOURCE* Src(int slot = 0) { return NavSource(slot); }
    static void Update(int port = kPort) { UpdateNavSource(port); }
    static void Advance(uint32_t ticks) { TickAdvanceManual(ticks); }
};
