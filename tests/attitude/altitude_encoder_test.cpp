// The altitude-encoder sentences as the port sends them: rounding to 10 ft,
// the sign and checksum of the checksummed heads, the five-digit hold at the
// int32 ends, and silence without air data.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "attitude/airdata_sampling.h"
#include "core/files.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "tests/core/files_fixture.h"

namespace {

constexpr int kPort = 3;

class AltitudeEncoderTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        saved_ = G_Serial[kPort];
        ResetEngineState();
        G_AirData = AIR_DATA{};
        G_AirData.validCount = 40;
        G_instValue[ALTITUDE].sensorValid = 1;
        ASSERT_TRUE(FileOpen("encoder.out", kSlotSerial0 + kPort, kFileWrite | kFileTrunc, nullptr));
        G_Serial[kPort].fileSlot = kSlotSerial0 + kPort;
    }
    void TearDown() override {
        G_Serial[kPort] = saved_;
        G_AirData = AIR_DATA{};
        ResetEngineState();
        FilesTest::TearDown();
    }
    // What one call sends on a port of the kind, with pressAlt.
    std::string Sent(int32_t kind, int32_t pressAlt) {
        const size_t before = Out().size();
        G_Serial[kPort].func = kind;
        G_AirData.pressAlt = pressAlt;
        SendAltitudeEncoder(kPort);
        return Out().substr(before);
    }
    std::string Out() const { return testsupport::ReadFile(root_.Path("encoder.out")); }
    SERIAL_PORT saved_;
};

TEST_F(AltitudeEncoderTest, SentencesOfEachKind) {
    struct Case {
        int32_t kind;
        int32_t pressAlt;
        const char* sent;
    };
    const Case cases[] = {
        {3, 4994, "ALT 04990\r"},
        {3, 4995, "ALT 05000\r"},
        {3, -45, "ALT -0050\r"},
        {18, 0, "ALT 00000\r"},
        {30, 12500, "ALT 12500\r"},
        {34, -44, "ALT -0040\r"},
        {15, -45, "RMS -00050T+251A\r"},
        {16, 12500, "#AL +12500T+25D9\r"},
        {17, 4995, "$MGL+05000T+25" "0A\r"},
        {15, -3, "RMS -00000T+25" "15\r"},
        // Held to five digits, and no int32 overflow in the rounding.
        {3, 123456, "ALT 99990\r"},
        {3, -123456, "ALT -9990\r"},
        {3, INT32_MAX, "ALT 99990\r"},
        {3, INT32_MIN, "ALT -9990\r"},
        {16, INT32_MAX, "#AL +99990T+25" "F5\r"},
        {16, INT32_MIN, "#AL -09990T+25" "EE\r"},
        // Kinds that are no encoders send nothing.
        {2, 5000, ""},
        {6, 5000, ""},
        {0, 5000, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Sent(c.kind, c.pressAlt), c.sent) << c.kind << " " << c.pressAlt;
}

TEST_F(AltitudeEncoderTest, NothingWithoutAirData) {
    G_AirData.validCount = 0;
    EXPECT_EQ(Sent(3, 5000), "");
    EXPECT_EQ(Sent(16, 5000), "");
    G_AirData.validCount = 1;
    G_instValue[ALTITUDE].sensorValid = 0;
    EXPECT_EQ(Sent(3, 5000), "");
    G_instValue[ALTITUDE].sensorValid = 1;
    EXPECT_EQ(Sent(3, 5000), "ALT 05000\r");
    SendAltitudeEncoder(-1);
    SendAltitudeEncoder(kSerialPortCount);
    EXPECT_EQ(Out(), "ALT 05000\r");
}

}  // namespace
