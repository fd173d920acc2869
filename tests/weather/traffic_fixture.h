// Common set-up of the traffic tests: a fresh root and log, the manual clock,
// the GDL 90 link, the target list and the blocks at their start, the map
// ready for distances; and builders of GDL 90 frames and traffic reports.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/netlink.h"
#include "devices/serial.h"
#include "mapdata/mapdb.h"
#include "svn/flightdata_merge.h"
#include "tests/core/files_fixture.h"
#include "weather/gdl90.h"
#include "weather/tcas.h"
#include "weather/tis.h"
#include "weather/traffic.h"

namespace traffictest {
inline std::vector<uint8_t> HexBytes(const std::string& hex) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(hex[i]))) break;
        out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
}
inline std::vector<uint8_t> Bytes(const uint8_t* p, size_t n) { return std::vector<uint8_t>(p, p + n); }
inline std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); }
// A whole frame on the wire: flag, stuffed identifier, payload and CRC, flag.
inline std::string Frame(uint8_t id, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> raw{id};
    raw.insert(raw.end(), payload.begin(), payload.end());
    const uint16_t crc = GDL90_Crc(raw.data(), static_cast<int32_t>(raw.size()));
    raw.push_back(static_cast<uint8_t>(crc & 0xFF));
    raw.push_back(static_cast<uint8_t>(crc >> 8));
    std::vector<uint8_t> out(2 * raw.size() + 2);
    const int n = GDL90_Stuff(raw.data(), static_cast<int32_t>(raw.size()), out.data(), static_cast<int32_t>(out.size()));
    return "\x7E" + std::string(reinterpret_cast<char*>(out.data()), static_cast<size_t>(n)) + "\x7E";
}
// 24-bit angle of a position in degrees.
inline void PutAngle(uint8_t* p, double deg) {
    const int32_t raw = static_cast<int32_t>(std::lround(deg * 8388608.0 / 180.0));
    p[0] = static_cast<uint8_t>(raw >> 16);
    p[1] = static_cast<uint8_t>(raw >> 8);
    p[2] = static_cast<uint8_t>(raw);
}
// The 27 bytes of a traffic report (frame bytes 2..28): address type 0, no
// alert, misc 9 (airborne, true track), NIC 10 / NACp 9, 123 kt, +64 ft/min,
// call sign "N825V   ".
inline std::vector<uint8_t> TrafficReport(uint32_t address, double latDeg, double lonDeg, int32_t altFt,
                                          uint8_t track, int32_t vv = 1) {
    std::vector<uint8_t> r(27, 0);
    r[0] = 0x00;
    r[1] = static_cast<uint8_t>(address >> 16);
    r[2] = static_cast<uint8_t>(address >> 8);
    r[3] = static_cast<uint8_t>(address);
    PutAngle(&r[4], latDeg);
    PutAngle(&r[7], lonDeg);
    const int32_t code = altFt == 0xFFFFF ? 0xFFF : (altFt + 1000) / 25;
    r[10] = static_cast<uint8_t>(code >> 4);
    r[11] = static_cast<uint8_t>((code & 0x0F) << 4 | 0x09);
    r[12] = 0xA9;
    r[13] = 0x07;
    r[14] = static_cast<uint8_t>(0xB0 | ((vv >> 8) & 0x0F));
    r[15] = static_cast<uint8_t>(vv);
    r[16] = track;
    r[17] = 0x01;
    std::memcpy(&r[18], "N825V   ", 8);
    return r;
}
}  // namespace traffictest

class TrafficTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        savedMapReady_ = G_mapReady;
        ResetSerialState();
        ResetGdl90State();
        GDL90_Init();
        ResetTrafficBlocks();
        ResetTisState();
        ResetTcasState();
        ResetFlightData();
        G_mapReady = 1;
    }
    void TearDown() override {
        ResetSerialState();
        ResetGdl90State();
        ResetTisState();
        ResetTcasState();
        ResetTrafficBlocks();
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
        G_mapReady = savedMapReady_;
        FilesTest::TearDown();
    }
    // One frame to the parser, as the framer hands it over.
    static void Parse(const std::string& frame) {
        std::string copy = frame;
        copy.push_back('\0');
        GDL90_Parse(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(frame.size()), 1);
    }
    // Port 1's output lands in a file opened in its FILE slot.
    void OpenPortFile() {
        G_Serial[1].func = 25;
        ASSERT_EQ(FileOpen("port1.out", kSlotSerial0 + 1, kFileWrite | kFileTrunc, nullptr), 1);
    }
    std::string PortOutput() const { return testsupport::ReadFile(root_.Path("port1.out")); }

    MODULE_CFG savedModules_[MODULE_COUNT];
    int32_t savedMapReady_ = 0;
};
