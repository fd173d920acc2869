// The 73-byte EFIS data packet: each field from its live value, the byte
// codes, 64-bit products at the value ends, the checksum, and the output of a
// kind-6 port as its peer reads it from the pseudo-terminal.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "devices/efis_out.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"
#include "tools/pty_link.h"

namespace {

// Runs the packet builder against the live globals it reads, first for the bytes alone and then
// through a real serial port set-up. Those globals are shared by all tests, so they are reset on
// both sides of each one.
class EfisOutTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
#if defined(COCKPIT_LAYER_engine)
        // The engine reset exists only in builds with that layer, hence the guard around each
        // call.
        ResetEngineState();
#endif
        ResetNVRamState();
        ResetSerialState();
        G_AirData = AIR_DATA{};
        // Clears the time counter explicitly, so that its five bytes are zero unless a case sets
        // them.
        G_NVRam.enduranceSecs = 0;
        G_engineCfg.numEgt = 0;
    }
    void TearDown() override {
        FilesTest::TearDown();
#if defined(COCKPIT_LAYER_engine)
        ResetEngineState();
#endif
        ResetNVRamState();
        ResetSerialState();
        G_AirData = AIR_DATA{};
    }
    // Returns the one shared packet buffer, so the next build overwrites what an earlier pointer
    // shows.
    static const uint8_t* Built() {
        BuildEfisPacket();
        return G_EfisOut.packet;
    }
    // The complement of the sum over bytes 3 to 71; the three header bytes and the checksum itself
    // are left out. It is computed here separately from the builder, so that both must agree.
    static uint8_t Checksum(const uint8_t* p) {
        unsigned sum = 0;
        for (int i = 3; i <= 71; ++i) sum += p[i];
        return static_cast<uint8_t>(~sum);
    }
};

TEST_F(EfisOutTest, AllZeroSources) {
    const uint8_t* p = Built();
    EXPECT_EQ(p[0], 0xFE);
    EXPECT_EQ(p[1], 0xFF);
    EXPECT_EQ(p[2], 0xFE);
    // Offsets 42 and 44 are signed temperatures in which 0x80 stands for zero; the other bytes are
    // plain zeros.
    for (int i = 3; i <= 70; ++i) EXPECT_EQ(p[i], i == 42 || i == 44 ? 0x80 : 0) << "offset " << i;
    EXPECT_EQ(p[71], 'L');
    // 0x80 + 0x80 + 0x4C for the L is 0x14C; its low byte 0x4C inverted is 0xB3.
    EXPECT_EQ(p[72], 0xB3);
}

TEST_F(EfisOutTest, EachFieldFromItsValue) {
    // One source value and the bytes it must give from an offset on, high byte first. Most sources
    // are in tenths and are rounded to whole units: RPM 24005 is 2400.5, sent as 2401, which is
    // 0x0961.
    struct Case {
        const char* name;
        std::function<void()> set;
        int offset;
        std::vector<uint8_t> bytes;
    };
    // The values are captured by copy because the returned function runs later, in the loop, when
    // the arguments are gone.
    auto inst = [](int32_t i, int32_t v) { return [=] { G_instValue[i].value = v; }; };
    const std::vector<Case> cases = {
        {"RPM 24005", inst(RPM, 24005), 3, {0x09, 0x61}},
        {"CHT_1 385.5", inst(CHT_1, 3855), 5, {0x01, 0x82}},
        {"CHT_1 negative", inst(CHT_1, -3855), 5, {0x00, 0x00}},
        {"CHT_6", inst(CHT_6, 3500), 15, {0x01, 0x5E}},
        {"EGT_1 bit 15 set", inst(EGT_1, 400000), 17, {0x00, 0x00}},
        {"EGT_6", inst(EGT_6, 14004), 27, {0x05, 0x78}},
        {"TIT_2", inst(TIT_2, 15000), 31, {0x05, 0xDC}},
        {"ias 120.5 kt", [] { G_AirData.ias = 1205; }, 33, {0x00, 0x79}},
        {"pressAlt -250", [] { G_AirData.pressAlt = -250; }, 35, {0xFF, 0xE7}},
        {"pressAlt 12345", [] { G_AirData.pressAlt = 12345; }, 35, {0x04, 0xD3}},
        {"pressAlt int32 top", [] { G_AirData.pressAlt = INT32_MAX; }, 35, {0x7F, 0xFF}},
        {"pressAlt int32 bottom", [] { G_AirData.pressAlt = INT32_MIN; }, 35, {0x80, 0x00}},
        {"VOLTS", inst(VOLTS, 1380), 37, {0x05, 0x64}},
        {"FUEL_FLOW", inst(FUEL_FLOW, 95), 39, {0x00, 0x5F}},
        {"SENSORTEMP low byte", inst(SENSORTEMP, 3004), 41, {0x2C}},
        {"CARB_TEMP -46", inst(CARB_TEMP, -46), 42, {0xFB}},
        {"vs -1250", [] { G_AirData.vs = -1250; }, 43, {0xF3}},
        {"vs int32 top", [] { G_AirData.vs = INT32_MAX; }, 43, {0x14}},
        {"OAT -46", inst(OAT, -46), 44, {0xFB}},
        {"OAT 0", inst(OAT, 0), 44, {0x80}},
        {"OAT 2000", inst(OAT, 2000), 44, {0x7F}},
        {"OAT -2000", inst(OAT, -2000), 44, {0x81}},
        {"OAT 1270", inst(OAT, 1270), 44, {0x7F}},
        {"OAT int32 bottom", inst(OAT, INT32_MIN), 44, {0x81}},
        // Without valid air data, or with a temperature's sensor failed: 0.
        {"ias, air data not valid",
         [] {
             // The same 1205 gives 0x0079 when the air data is valid, so the zero here comes from
             // the count alone.
             G_AirData.ias = 1205;
             G_AirData.validCount = 0;
         },
         33, {0x00, 0x00}},
        {"pressAlt, air data not valid",
         [] {
             G_AirData.pressAlt = 12345;
             G_AirData.validCount = 0;
         },
         35, {0x00, 0x00}},
        {"vs, air data not valid",
         [] {
             G_AirData.vs = -1250;
             G_AirData.validCount = 0;
         },
         43, {0x00}},
        {"SENSORTEMP failed",
         [] {
             // 3004 would be sent as 300, of which the low byte is 0x2C; a failed sensor must give
             // 0 and not the last reading.
             G_instValue[SENSORTEMP].value = 3004;
             G_instValue[SENSORTEMP].sensorValid = 0;
         },
         41, {0x00}},
        {"OAT failed",
         [] {
             // A failed sensor is coded like zero degrees, 0x80, so the receiver can't tell the
             // two apart.
             G_instValue[OAT].value = -46;
             G_instValue[OAT].sensorValid = 0;
         },
         44, {0x80}},
        {"OIL_TEMP", inst(OIL_TEMP, 1855), 45, {0x00, 0xBA}},
        {"OIL_PSI negative", inst(OIL_PSI, -30), 47, {0x00}},
        {"OIL_PSI 65.4", inst(OIL_PSI, 654), 47, {0x41}},
        {"MANIFOLD", inst(MANIFOLD, 2950), 48, {0x0B, 0x86}},
        {"tanks 1 + 3",
         [] {
             // Tanks 1 and 3 share one field and are added: 20 + 12 = 32, which is 0x20.
             G_instValue[TANK_1].value = 20;
             G_instValue[TANK_3].value = 12;
         },
         50, {0x00, 0x20}},
        {"tanks at the int32 ends",
         [] {
             // The sum is 4294967294, beyond a signed 32-bit value, so it must be formed in 64
             // bits; the field is expected to read 0.
             G_instValue[TANK_2].value = INT32_MAX;
             G_instValue[TANK_4].value = INT32_MAX;
         },
         52, {0x00, 0x00}},
        {"FUEL_PSI", inst(FUEL_PSI, 255), 54, {0x00, 0x1A}},
        {"HOBBS_TIME", inst(HOBBS_TIME, 12345), 58, {0x04, 0xD3}},
        {"FUEL_COMP second value", [] { G_instValue[FUEL_COMP].auxValue = 300; }, 60, {0x01, 0x2C}},
        {"time counter",
         [] {
             // 97989 seconds split into 27 h, 13 min and 9 s; hours run past 24 without wrapping,
             // and hours and minutes are sent twice.
             const uint32_t t = 3600 * 27 + 60 * 13 + 9;
             G_NVRam.enduranceSecs = static_cast<int32_t>(t);
         },
         62, {27, 13, 9, 27, 13}},
        {"baro 29.92", [] { G_AirData.baro = 29921; }, 67, {0x0B, 0xB0}},
        {"six EGT channels", [] { G_engineCfg.numEgt = 6; }, 71, {'l'}},
        {"seven EGT channels", [] { G_engineCfg.numEgt = 7; }, 71, {'l'}},
        {"four EGT channels", [] { G_engineCfg.numEgt = 4; }, 71, {'L'}},
    };
    for (const Case& c : cases) {
#if defined(COCKPIT_LAYER_engine)
        // Each case starts from cleared sources, otherwise a value set by one would show in the
        // packet of the next.
        ResetEngineState();
#endif
        G_engineCfg.numEgt = 0;
        G_AirData = AIR_DATA{};
        // Set before the case runs, so that the cases for failed data can take it back.
        G_AirData.validCount = 40;  // valid air data and temperature sensors unless the case says
        G_instValue[SENSORTEMP].sensorValid = G_instValue[OAT].sensorValid = 1;
        G_NVRam.enduranceSecs = 0;
        c.set();
        const uint8_t* p = Built();
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(p[static_cast<size_t>(c.offset) + i], c.bytes[i]) << c.name << " byte " << i;
        // Checked for every case, since any changed field has to carry through to the checksum.
        EXPECT_EQ(p[72], Checksum(p)) << c.name;
        // These four offsets have no source among the cases and must stay zero whatever else is
        // set.
        EXPECT_EQ(p[56] | p[57] | p[69] | p[70], 0) << c.name;
    }
}

TEST_F(EfisOutTest, ByteHelpers) {
    EXPECT_EQ(EfisLowByte(0x1234), 0x34);
    EXPECT_EQ(EfisLowByte(-1), 0xFF);
    EXPECT_EQ(EfisByteToSigned(204), 204);
    // The split is not at 128: codes up to 204 are read as they are, and from 205 on 256 is taken
    // off, which gives a range of -51 to 204.
    EXPECT_EQ(EfisByteToSigned(205), -51);
    EXPECT_EQ(EfisByteToSigned(255), -1);
    EXPECT_EQ(EfisByteToSigned(0), 0);
}

// The port set-up of kind 6 starts the output so that the first packet on the
// line is a built one, then the packet is rebuilt before every second send.
TEST_F(EfisOutTest, TheFirstPacketOnTheLineIsABuiltOne) {
    // Indexed by port number, so the kind-6 port 2 is the third path.
    const char* const paths[kSerialUartCount] = {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttySPI0", "/dev/ttyS0",
                                                 "/dev/ttySPI1"};
    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    std::unique_ptr<PtyLink> ptys[kSerialUartCount];
    for (int p = 0; p < kSerialUartCount; ++p) {
        ptys[p] = std::make_unique<PtyLink>(root_.Path(paths[p]));
        ASSERT_TRUE(ptys[p]->ok()) << ptys[p]->error();
        G_Serial[p].func = 0;
    }
    G_Serial[2].func = 6;
    // Left at 0, the first send would repeat an unbuilt packet; the port set-up has to change it
    // to 1.
    G_EfisOut.rebuild = 0;  // as a zero record would leave it
    InitSerialPorts();
    EXPECT_EQ(G_cheltonPort, 2);
    EXPECT_EQ(G_EfisOut.rebuild, 1);
    EXPECT_EQ(G_EfisOut.sendTick, GetNowTicks());

    // Set only after the port set-up, so finding 386 (0x0182) in the first packet proves that it
    // was built at the send.
    G_instValue[CHT_1].value = 3855;
    auto readPacket = [&] {
        std::string got;
        // The terminal may deliver a packet in pieces, so reads are joined until 73 bytes are in.
        // A silent line ends the loop after 100 waits of 100 ms, and the size check then fails.
        for (int i = 0; i < 100 && got.size() < kEfisPacketSize; ++i) {
            pollfd pf{ptys[2]->master(), POLLIN, 0};
            if (poll(&pf, 1, 100) <= 0) continue;
            char buf[256];
            const ssize_t n = read(ptys[2]->master(), buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        return got;
    };
    // One tick more than an eighth of a second.
    TickAdvanceManual(4097);
    SendEfisOutput();
    std::string first = readPacket();
    ASSERT_EQ(first.size(), static_cast<size_t>(kEfisPacketSize));
    const auto* p = reinterpret_cast<const uint8_t*>(first.data());
    EXPECT_EQ(p[0], 0xFE);
    EXPECT_EQ(p[5], 0x01);
    EXPECT_EQ(p[6], 0x82);
    EXPECT_EQ(p[72], Checksum(p));
    EXPECT_EQ(G_EfisOut.sendTick, GetNowTicks());

    // The second send repeats it; the third is rebuilt.
    G_instValue[CHT_1].value = 100;
    // The clock stands still over the next two sends, so the change between repeating and
    // rebuilding depends on the calls and not on time.
    SendEfisOutput();
    EXPECT_EQ(readPacket(), first);
    SendEfisOutput();
    const std::string third = readPacket();
    ASSERT_EQ(third.size(), static_cast<size_t>(kEfisPacketSize));
    // 100 tenths is 10 in the low byte of the CHT_1 field, the value that the second packet did
    // not yet show.
    EXPECT_EQ(static_cast<uint8_t>(third[6]), 10);
    // The slots are closed while the pseudo-terminals still exist.
    for (int p2 = 0; p2 < kSerialUartCount; ++p2) FileClose(kSlotSerial0 + p2);
}

}  // namespace
