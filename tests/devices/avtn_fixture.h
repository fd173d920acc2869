// Common set-up of the aviation-format tests: a navigator of kind 22 on port 2
// serving source 1 (GPS1, also the map's source), whose writes land in a plain
// file standing in for the port; the manual tick clock and a fresh log.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/avtn.h"
#include "devices/navdata.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"
#include "tests/core/files_fixture.h"

class AvtnTest : public FilesTest {
protected:
    static constexpr int kPort = 2;
    void SetUp() override {
        FilesTest::SetUp();
        savedAir_ = G_modules[MOD_AIR];
        savedAlt_ = G_instValue[ALTITUDE];
        ResetSerialState();
        ResetNVRamState();
        ResetAvtnState();
        ResetNavUpdateState();
        ResetFlightData();
#if defined(COCKPIT_LAYER_attitude)
        ResetAirDataState();
#endif
        ClearNavData();
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        G_Serial[kPort].func = 22;
        G_Serial[kPort].fpFramer = SerialFrameNav;
        G_Serial[kPort].fpMsgParse = ParseAvaiationMsg;
        AssignNavSources();
        ClearAvtnBlocks();
        // What the port is sent lands in <root>/dev/out.
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("/dev/out"), ""));
        ASSERT_TRUE(FileOpen("/dev/out", kSlotSerial0 + kPort, kFileWrite, nullptr));
        G_Serial[kPort].fileSlot = kSlotSerial0 + kPort;
    }
    void TearDown() override {
        FilesTest::TearDown();
        G_modules[MOD_AIR] = savedAir_;
        G_instValue[ALTITUDE] = savedAlt_;
        ResetSerialState();
        ResetNVRamState();
        ResetAvtnState();
        ResetNavUpdateState();
#if defined(COCKPIT_LAYER_devices)
        ResetNavState();
#endif
        ResetFlightData();
#if defined(COCKPIT_LAYER_attitude)
        ResetAirDataState();
#endif
    }

    // STX, the items, padding to the shortest block taken, ETX.
    static std::string Block(const std::string& items) {
        std::string s = "\x02" + items;
        while (s.size() < 117) s += '\n';
        return s + "\x03";
    }
    // One message to the parser, as the framer hands it over.
    static void Feed(const std::string& msg, int port = kPort) {
        std::string copy = msg;
        ParseAvaiationMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), port);
    }
    // A route item as a navigator sends it: number, flags character, name and
    // the binary position.
    static std::string RouteItem(int n, const char* id, double lat, double lon, bool active = false) {
        std::string s = "w";
        s += static_cast<char>('0' + n / 10);
        s += static_cast<char>('0' + n % 10);
        s += static_cast<char>((n & 31) | (active ? 0x20 : 0));
        std::string name = id;
        name.resize(5, ' ');
        s += name;
        auto angle = [&](double v, bool lonField) {
            const double a = std::fabs(v), w = std::floor(a), f = a - w;
            const int m = static_cast<int>(f * 60.0), h = static_cast<int>(f * 6000.0) % 100;
            if (lonField) {
                s += static_cast<char>(v < 0 ? 0x80 : 0);
                s += static_cast<char>(static_cast<int>(w));
            } else {
                s += static_cast<char>((v < 0 ? 0x80 : 0) | static_cast<int>(w));
            }
            s += static_cast<char>(m);
            s += static_cast<char>(h);
        };
        angle(lat, false);
        angle(lon, true);
        s += std::string("\x00\x10\r", 3);  // variation bytes
        return s;
    }
    static AVTN_BLOCK& Blk(int slot = 0) { return G_AvtnBlk[slot]; }
    static NAV_SOURCE* Src() { return NavSource(0); }
    static void Update() { UpdateNavSource(kPort); }
    static void Advance(uint32_t ticks) { TickAdvanceManual(ticks); }
    std::string Sent() const { return testsupport::ReadFile(root_.Path("/dev/out")); }
    // The air data as measured here, altitude sensor in range.
    static void AirData(int32_t altitude) {
        G_modules[MOD_AIR].hwMode = INTERNAL;
        G_modules[MOD_AIR].netMode = NET_OFF;
        G_instValue[ALTITUDE].sensorValid = 1;
        G_AirData.altitude = altitude;
        G_AirData.validCount = 40;
    }

    MODULE_CFG savedAir_{};
    INST_VALUE savedAlt_{};
};
