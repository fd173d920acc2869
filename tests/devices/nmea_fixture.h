// Common set-up of the NMEA and navigation-source tests: a GPS of kind 14 on
// port 1 serving source 1, the manual tick clock, a fresh log.
#pragma once
#include <cstdio>
#include <string>

#include "core/nvram.h"
#include "devices/navdata.h"
#include "devices/nmea.h"
#include "devices/serial.h"
#include "tests/core/files_fixture.h"

class NmeaTest : public FilesTest {
protected:
    static constexpr int kPort = 1;
    void SetUp() override {
        FilesTest::SetUp();
        ResetSerialState();
        ResetNVRamState();
        ResetNmeaState();
        ResetNavUpdateState();
        ClearNavData();
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        G_Serial[kPort].func = 14;
        G_Serial[kPort].fpMsgParse = ParseNmeaMsg;
        AssignNavSources();
        G_Nav.crsSel = G_Nav.brgSel = 0;
    }
    void TearDown() override {
        ResetSerialState();
        ResetNVRamState();
        ResetNmeaState();
        ResetNavUpdateState();
        ResetNavState();
        FilesTest::TearDown();
    }
    // "$" + body + "*" + checksum + CR LF.
    static std::string Sentence(const std::string& body) {
        unsigned x = 0;
        for (unsigned char c : body) x ^= c;
        char sum[8];
        snprintf(sum, sizeof sum, "*%02X\r\n", x & 0xFF);
        return "$" + body + sum;
    }
    // One message to the port's parser, as the framer hands it over.
    static void Feed(const std::string& msg, int port = kPort) {
        std::string copy = msg;
        ParseNmeaMsg(reinterpret_cast<uint8_t*>(copy.data()), static_cast<int32_t>(copy.size()), port);
    }
    static void FeedBody(const std::string& body) { Feed(Sentence(body)); }
    static NMEA_BLOCK& Blk() { return G_NmeaBlk[0]; }
    static NAV_SOURCE* Src() { return NavSource(0); }
    static void Update() { UpdateNavSource(kPort); }
    static void Advance(uint32_t ticks) { TickAdvanceManual(ticks); }
};
