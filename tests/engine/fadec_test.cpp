// The FADEC link: the frame check of both variants, the framer on a port's
// ring (sync patterns across the ring's end, noise, rejected frames, pieces),
// the parser's values, validity bits and status fields, the fuel integration
// on the manual clock, and the time-out clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "attitude/airdata_sampling.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "panel/iop.h"
#include "tests/support/test_support.h"
#include "tools/fadec_sim/fadec_frame.h"

namespace {

using Frame = std::vector<uint8_t>;
constexpr int kPort = 3;

Frame Built(int kind, const fadecframe::Values& v = {}) {
    Frame f(fadecframe::kFrameSize);
    fadecframe::Build(kind, v, f.data());
    return f;
}

// A frame of the kind with raw words put at byte offsets, check word set.
Frame Raw(int kind, std::initializer_list<std::pair<size_t, uint16_t>> words) {
    Frame f = Built(kind);
    for (int i = 4; i < 96; ++i) f[static_cast<size_t>(i)] = 0;
    for (const auto& w : words) fadecframe::PutWord(f.data(), w.first, w.second);
    fadecframe::SetCheck(kind, f.data());
    return f;
}

std::vector<Frame> g_parsed;
void Collect(uint8_t* msg, int32_t length, int32_t) { g_parsed.emplace_back(msg, msg + length); }

class Fadec : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(0x30000000u);
        ResetEngineState();
        ResetSerialState();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        std::memset(G_analogChannels, 0, sizeof(ANALOG_CHANNEL) * INST_COUNT);
        // No local sensor connected: every input reads below its range.
        for (int32_t n = 0; n < INST_COUNT; ++n) {
            G_analogChannels[n].value = 0;
            G_analogChannels[n].lowLimit = 100;
            G_analogChannels[n].highLimit = 4000;
        }
        G_AirData = {};
        g_parsed.clear();
    }
    void TearDown() override {
        ResetEngineState();
        ResetSerialState();
    }
    void Use(int kind, SerialParseFn parse = ParseFadecMsg) {
        G_fadec.inUse = 1;
        G_fadec.kind = kind;
        G_Serial[kPort].func = kind;
        G_Serial[kPort].fpFramer = FadecFramer;
        G_Serial[kPort].fpMsgParse = parse;
    }
    void Feed(const Frame& bytes, size_t piece = 4096) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const size_t n = std::min(piece, bytes.size() - at);
            SerialRxPut(kPort, bytes.data() + at, static_cast<int32_t>(n));
            FadecFramer(kPort);
        }
    }
    std::string Log() const { return testsupport::LogText(root_); }
    testsupport::TempRoot root_;
};

using testsupport::Count;

}  // namespace

TEST_F(Fadec, CheckOfBothVariants) {
    G_fadec.kind = 9;
    Frame f = Built(9);
    EXPECT_EQ(CalcFadecCrc(f.data(), 98), 1);
    for (int i = 88; i < 96; ++i) {  // one more in any single byte 88..95 moves the sum by one
        Frame g = f;
        ++g[static_cast<size_t>(i)];
        EXPECT_EQ(CalcFadecCrc(g.data(), 98), 0) << i;
    }
    G_fadecCrcErrors = 0;  // the eight refusals above were logged up to the fourth
    G_fadec.kind = 10;
    Frame h(98, 0);  // bytes 0..95 summing to 0x1234
    uint32_t sum = 0;
    for (size_t i = 0; i < 96 && sum < 0x1234; ++i) {
        h[i] = static_cast<uint8_t>(std::min<uint32_t>(0xFF, 0x1234 - sum));
        sum += h[i];
    }
    ASSERT_EQ(sum, 0x1234u);
    h[96] = 0x12;
    h[97] = 0x34;
    EXPECT_EQ(CalcFadecCrc(h.data(), 98), 1);
    h[97] = 0x35;
    EXPECT_EQ(CalcFadecCrc(h.data(), 98), 0);
    EXPECT_NE(Log().find("ERROR: CalcFadecCrc Calc:0x1234, Msg:0x1235\n"), std::string::npos) << Log();
}

TEST_F(Fadec, CheckRefusesOtherLengthsAndLogsTheFirstFourErrors) {
    G_fadec.kind = 10;
    Frame f = Built(10);
    Frame longer = f;
    longer.push_back(0);
    EXPECT_EQ(CalcFadecCrc(f.data(), 97), 0);
    EXPECT_EQ(CalcFadecCrc(f.data(), 0), 0);
    EXPECT_EQ(CalcFadecCrc(nullptr, 98), 0);
    EXPECT_EQ(CalcFadecCrc(longer.data(), 99), 0);
    EXPECT_NE(Log().find("ERROR: CalcFadecCrc Msg Too Big:99 chars\n"), std::string::npos) << Log();
    f[97] ^= 1;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(CalcFadecCrc(f.data(), 98), 0);
    EXPECT_EQ(G_fadecCrcErrors, 6);
    EXPECT_EQ(Count(Log(), "ERROR: CalcFadecCrc"), 4u) << Log();
}

TEST_F(Fadec, FramerCutsFramesOutOfTheRing) {
    struct Case {
        const char* name;
        int kind;
        size_t ringStart;  // where the ring's indexes stand when the bytes arrive
        size_t noise;      // bytes before the first frame
        size_t piece;      // bytes per arrival
    };
    for (const Case& c : {Case{"SBC-250 whole", 10, 0, 0, 4096}, Case{"SBC-100 whole", 9, 0, 0, 4096},
                          Case{"sync across the ring's end", 10, kSerialRingSize - 2, 0, 4096},
                          Case{"SBC-100 sync across the end", 9, kSerialRingSize - 1, 0, 1},
                          Case{"noise first, byte by byte", 10, 100, 37, 1},
                          Case{"pieces of 7", 9, 16000, 5, 7}}) {
        SetUp();
        Use(c.kind, Collect);
        G_SerialRx[kPort].wP = G_SerialRx[kPort].rP = static_cast<int32_t>(c.ringStart);
        fadecframe::Values v;
        v.rpm = 2400;
        Frame bytes(c.noise, 0x11);
        const Frame f = Built(c.kind, v);
        for (int i = 0; i < 3; ++i) bytes.insert(bytes.end(), f.begin(), f.end());
        Feed(bytes, c.piece);
        ASSERT_EQ(g_parsed.size(), 3u) << c.name;
        EXPECT_EQ(g_parsed[2], f) << c.name;
        EXPECT_EQ(G_fadecSearching[kPort], 1) << c.name;
    }
}

TEST_F(Fadec, RejectedFrameIsSearchedAgainForASync) {
    Use(10, Collect);
    const Frame good = Built(10);
    // A frame with a bad check that carries a whole good frame from its byte 10 on.
    Frame bytes(good.begin(), good.begin() + 10);
    bytes.insert(bytes.end(), good.begin(), good.end());
    Feed(bytes);
    ASSERT_EQ(g_parsed.size(), 1u);
    EXPECT_EQ(g_parsed[0], good);
    EXPECT_NE(Log().find("ERROR: CalcFadecCrc Calc:"), std::string::npos);
}

TEST_F(Fadec, ParserValuesByVariant) {
    struct Case {
        const char* name;
        int kind;
        std::initializer_list<std::pair<size_t, uint16_t>> words;
        int32_t inst;
        int32_t value;
        int8_t valid;
    };
    const Case cases[] = {
        {"RPM 0x9C40", 10, {{8, 0x9C40}}, RPM, 25000, 1},
        {"EGT 0x3E80", 9, {{32, 0x3E80}}, EGT_1, 10000, 1},
        {"EGT_6", 10, {{42, 0x3E80}}, EGT_6, 10000, 1},
        {"CHT_3 x64", 10, {{20, 350 * 64}}, CHT_3, 3500, 1},
        {"TIT SBC-250", 10, {{46, 1450 * 16}}, TIT_1, 14500, 1},
        {"TIT not on SBC-100", 9, {{46, 1450 * 16}}, TIT_1, 0, 0},
        {"manifold SBC-250 x256", 10, {{10, 25 * 256}}, MANIFOLD, 250, 1},
        {"manifold SBC-100", 9, {{10, 6287}}, MANIFOLD, 250, 1},
        {"manifold SBC-250 fault word 1 bit 8", 10, {{10, 256}, {88, 0x0100}}, MANIFOLD, 10, 0},
        {"manifold SBC-100 fault byte 3 bit 0", 9, {{10, 6287}, {92, 0x0100}}, MANIFOLD, 250, 0},
        {"fuel pressure at sea level", 10, {{12, 20 * 512}}, FUEL_PSI, 56, 1},
        {"fuel pressure fault word 1 bit 9", 10, {{12, 20 * 512}, {88, 0x0200}}, FUEL_PSI, 56, 0},
        {"flow SBC-250", 10, {{6, 5120}}, FUEL_FLOW, 100, 1},
        {"no flow from an SBC-100", 9, {{6, 5120}}, FUEL_FLOW, 0, 0},
        {"oil pressure, fault word 2 bit 0", 10, {{48, 60 * 512}, {90, 0x0001}}, OIL_PSI, 600, 0},
        {"oil pressure, fault byte 6 bit 1", 9, {{48, 60 * 512}, {94, 0x0002}}, OIL_PSI, 600, 0},
        {"oil temperature below zero", 10, {{50, static_cast<uint16_t>(-10 * 64)}}, OIL_TEMP, -100, 1},
        {"oil temperature, fault byte 6 bit 0", 9, {{50, 64}, {94, 0x0001}}, OIL_TEMP, 10, 0},
        {"carb temperature, fault word 1 bit 10", 10, {{14, static_cast<uint16_t>(-64)}, {88, 0x0400}}, CARB_TEMP,
         -10, 0},
        {"carb temperature, fault byte 3 bit 2", 9, {{14, 64}, {92, 0x0400}}, CARB_TEMP, 10, 0},
        {"HP SBC-100 x256", 9, {{4, 65 * 256}}, HP, 650, 1},
        {"HP SBC-250 x512", 10, {{4, 65 * 512}}, HP, 650, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        Use(c.kind);
        Frame f = Raw(c.kind, c.words);
        ParseFadecMsg(f.data(), 98, kPort);
        EXPECT_EQ(int32_t{G_instValue[c.inst].value}, c.value) << c.name;
        EXPECT_EQ(int32_t{G_instValue[c.inst].sensorValid}, int32_t{c.valid}) << c.name;
        EXPECT_EQ(G_fadec.freshCount, 40) << c.name;
        EXPECT_EQ(G_Serial[kPort].msgParsed, 1) << c.name;
    }
}

TEST_F(Fadec, LocalSensorsFirstAndPressureAltitude) {
    Use(10);
    G_analogChannels[OIL_PSI].value = 2000;  // a connected oil-pressure sender
    G_instValue[OIL_PSI] = {555, 0, 1, 0, {}, 0, {}};
    G_AirData.pressAlt = 10000;  // 14.434 - 4.0 psi of outside pressure
    G_AirData.validCount = 40;
    Frame f = Raw(10, {{48, 60 * 512}, {90, 0x0001}, {12, 20 * 512}});
    ParseFadecMsg(f.data(), 98, kPort);
    EXPECT_EQ(int32_t{G_instValue[OIL_PSI].value}, 555);
    EXPECT_EQ(int32_t{G_instValue[OIL_PSI].sensorValid}, 1);
    EXPECT_EQ(int32_t{G_instValue[FUEL_PSI].value}, 96);  // 20 - 10.434
    // A pressure altitude of air data that are not valid (a refused AIRDATA
    // file, 16000 counts through no curve) is none: the sea-level pressure.
    G_AirData.pressAlt = 16000;
    G_AirData.validCount = 0;
    ParseFadecMsg(f.data(), 98, kPort);
    EXPECT_EQ(int32_t{G_instValue[FUEL_PSI].value}, 56);  // 20 - 14.434
}

TEST_F(Fadec, StatusFieldsOfEachVariant) {
    fadecframe::Values v;
    v.hsa = 2;
    v.engMode = 7;
    v.mixCalMode = 3;
    v.ctrlStatus = 0xBEEF;
    v.faultWords[3] = 0x8001;
    for (int i = 0; i < 6; ++i) v.faultBytes[i] = static_cast<uint8_t>(0x10 + i);
    Use(10);
    Frame f = Built(10, v);
    ParseFadecMsg(f.data(), 98, kPort);
    EXPECT_EQ(G_fadec.hsa, 2);
    EXPECT_EQ(G_fadec.engMode, 7);
    EXPECT_EQ(G_fadec.mixCalMode, 3);
    EXPECT_EQ(G_fadec.ctrlStatus, 0xBEEF);
    EXPECT_EQ(G_fadec.faultWords[3], 0x8001);
    EXPECT_EQ(G_fadec.faultBytes[0], 0);
    EXPECT_EQ(G_fadec.frameWords[0], 0xFCFD);
    EXPECT_EQ(G_fadec.checkWord, fadecframe::GetWord(f.data(), 96));
    SetUp();
    Use(9);
    f = Built(9, v);
    ParseFadecMsg(f.data(), 98, kPort);
    EXPECT_EQ(G_fadec.hsa, 0);
    EXPECT_EQ(G_fadec.engMode, 7);
    EXPECT_EQ(G_fadec.faultBytes[5], 0x15);
    EXPECT_EQ(G_fadec.faultWords[0], 0);
    // A short message is not read at all.
    G_fadec.engMode = 0;
    ParseFadecMsg(f.data(), 97, kPort);
    EXPECT_EQ(G_fadec.engMode, 0);
}

TEST_F(Fadec, FuelIntegrationBetweenFrames) {
    Use(10);
    G_NVRam.galsUsed = 100.0;
    G_NVRam.galsRem = 500.0;
    const Frame f = Raw(10, {{6, 5120}});  // 10.0 units per hour
    Frame copy = f;
    ParseFadecMsg(copy.data(), 98, kPort);  // the first frame only starts the timer
    EXPECT_DOUBLE_EQ(G_NVRam.galsUsed, 100.0);
    // 360,000 ms as the integration counts them (its tick factor lies just
    // below 1000/32768, so the exact 11,796,480 ticks count one ms less).
    TickAdvanceManual(11796481u);
    copy = f;
    ParseFadecMsg(copy.data(), 98, kPort);
    EXPECT_NEAR(G_NVRam.galsUsed, 110.0, 1e-6);
    EXPECT_NEAR(G_NVRam.galsRem, 490.0, 1e-6);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].value}, 110);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].auxValue}, 490);
}

// The data times out (the engine task clears the values), two hours pass, the
// FADEC comes back at a new flow: its first frame burns the whole gap at that
// flow, and the integration goes on from there.
TEST_F(Fadec, FuelBurnedDuringADropoutIsCounted) {
    Use(10);
    G_NVRam.galsUsed = 100.0;
    G_NVRam.galsRem = 500.0;
    Feed(Raw(10, {{6, 5120}}));  // 10.0 units per hour: starts the timer
    ASSERT_EQ(G_fadec.flowTimerOn, 1);
    ClearEngineValues();
    EXPECT_EQ(int32_t{G_instValue[RPM].value}, 0);
    EXPECT_EQ(G_fadec.flowTimerOn, 1);
    TickAdvanceManual(2u * 3600u * 32768u);
    Feed(Raw(10, {{6, 2560}}));  // back at 5.0 units per hour: 2 h of it, 10.0 units
    EXPECT_NEAR(G_NVRam.galsUsed, 200.0, 0.01);
    EXPECT_NEAR(G_NVRam.galsRem, 400.0, 0.01);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].value}, 200);
    EXPECT_EQ(int32_t{G_instValue[FUEL_COMP].auxValue}, 400);
    TickAdvanceManual(32768u * 72u);  // then 72 s at 5 units per hour: one tenth
    Feed(Raw(10, {{6, 2560}}));
    EXPECT_NEAR(G_NVRam.galsUsed, 201.0, 1e-3);
    EXPECT_NEAR(G_NVRam.galsRem, 399.0, 1e-3);
}

TEST_F(Fadec, TimeOutClearsTheFrameFieldsOnly) {
    Use(10);
    fadecframe::Values v;
    v.rpm = 2400;
    v.hsa = 3;
    v.engMode = 5;
    v.faultWords[1] = 0xFFFF;
    Frame f = Built(10, v);
    ParseFadecMsg(f.data(), 98, kPort);
    G_instValue[TANK_1].value = 321;
    const uint32_t tick = G_fadec.flowTick;
    ClearEngineValues();
    EXPECT_EQ(int32_t{G_instValue[RPM].value}, 0);
    EXPECT_EQ(int32_t{G_instValue[TANK_1].value}, 321);
    EXPECT_EQ(G_fadec.hsa | G_fadec.engMode | G_fadec.faultWords[1] | G_fadec.frameWords[4] | G_fadec.checkWord, 0);
    EXPECT_EQ(G_fadec.inUse, 1);
    EXPECT_EQ(G_fadec.kind, 10);
    EXPECT_EQ(G_fadec.flowTick, tick);
}
