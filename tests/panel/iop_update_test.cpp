// The I/O processor firmware update against the stand-in boot loader on the
// I2C node; the SPI node is a plain file here, so the "BL" request can be read
// back. Delays run on the manual tick clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "platform/devnodes.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "panel/iop.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

// An image line: 0xFF, the command, then filler bytes up to `bytes`.
std::string Line(int command, int bytes, int fill, bool lower = false) {
    std::string s;
    char hex[4];
    for (int i = 0; i < bytes; ++i) {
        int v = i == 0 ? 0xFF : (i == 1 ? command : (fill + i) & 0xFF);
        snprintf(hex, sizeof hex, lower ? "%02x" : "%02X", v);
        s += hex;
    }
    return s + "\n";
}

class PsocUpdate : public ::testing::Test {
protected:
    TempRoot root;
    StandInBootLoader loader;

    void SetUp() override {
        TickUseManualClock(100000);
        InitSysLog();
        PlatformMakeDirs("/dev");
        PlatformMakeDirs("/media/card/qxs_install");
        PlatformMakeDirs("/sys/class/gpio/gpio179");
        WriteFile(root.Path("/dev/qx4spi1.0"), "");
        WriteFile(root.Path("/sys/class/gpio/gpio179/value"), "");
        ASSERT_EQ(FileOpen("/dev/qx4spi1.0", kSlotSpi, kFileRead | kFileWrite, nullptr), 1);
        ASSERT_EQ(loader.Start(), 1);
    }
    void TearDown() override {
        loader.Stop();
        FileClose(kSlotSpi);
        PlatformUseManualCounter(false);
    }
    void Image(const std::string& text) { WriteFile(root.Path(kPsocImagePath), text); }
    std::string Log() { return ReadFile(root.Path("logs/SYSLOG.QLS")); }
    // The operations the boot loader saw, as "S3a", "W10", "R1" ...
    std::vector<std::string> Ops() {
        // The boot loader serves on its own thread: stop it so that it has
        // recorded everything the update sent.
        loader.Stop();
        std::vector<std::string> out;
        for (const StandInBootLoader::Op& op : loader.Ops()) {
            char text[16];
            if (op.kind == 'S') snprintf(text, sizeof text, "S%02x", op.bytes.empty() ? 0 : op.bytes[0]);
            else if (op.kind == 'R') snprintf(text, sizeof text, "R%d", op.bytes.empty() ? 0 : op.bytes[0]);
            else snprintf(text, sizeof text, "W%zu", op.bytes.size());
            out.push_back(text);
        }
        return out;
    }
};

const std::vector<std::string> kData = {"W16", "W16", "W16", "W16", "W14", "R1"};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST_F(PsocUpdate, WithoutAnImageNothingHappens) {
    const uint32_t before = GetNowTicks();
    EXPECT_EQ(UpdatePsocFirmware(0), 0);
    EXPECT_EQ(GetNowTicks(), before);  // no delay
    EXPECT_EQ(ReadFile(root.Path("/dev/qx4spi1.0")), "");
    EXPECT_EQ(Log().find("PSOC"), std::string::npos);
    EXPECT_TRUE(Ops().empty());
}

TEST_F(PsocUpdate, AVerifiedImageIsSentThenRenamedSoItIsNotFlashedAgain) {
    Image("; a comment line\n" + Line(0x38, 10, 1) + "00FF38\n" + Line(0x37, 10, 0) + Line(0x39, 78, 2) +
          Line(0x39, 78, 3, true) + Line(0x3B, 10, 4) + Line(0x39, 78, 5));
    EXPECT_EQ(UpdatePsocFirmware(1), 1);
    EXPECT_EQ(ReadFile(root.Path("/dev/qx4spi1.0")), "BL");
    EXPECT_EQ(Ops(), Join({{"S3a", "W10", "R1"}, kData, kData, {"W10"}}));
    // The bytes as the file gives them (the lowercase line too).
    const std::vector<StandInBootLoader::Op> ops = loader.Ops();
    ASSERT_GE(ops.size(), 16u);
    EXPECT_EQ(ops[1].bytes, (std::vector<uint8_t>{0xFF, 0x38, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(ops[9].bytes[0], 0xFF);
    EXPECT_EQ(ops[9].bytes[1], 0x39);
    EXPECT_EQ(ops[9].bytes[2], 5);
    EXPECT_EQ(ops[13].bytes.size(), 14u);
    EXPECT_EQ(ops[13].bytes.back(), (3 + 77) & 0xFF);

    EXPECT_EQ(ReadFile(root.Path("/sys/class/gpio/gpio179/value")), "01");  // the reset pulse
    EXPECT_FALSE(Exists(root.Path(kPsocImagePath)));
    EXPECT_TRUE(Exists(root.Path(kPsocDonePath)));
    const std::string log = Log();
    EXPECT_NE(log.find("PSOC: Starting update - 1\n"), std::string::npos);
    EXPECT_NE(log.find("PSOC: Image renamed to /media/card/qxs_install/PSOC.OLD\n"), std::string::npos);
    EXPECT_NE(log.find("PSOC: Ending update.\n\n"), std::string::npos);

    // The next start finds no image.
    EXPECT_EQ(UpdatePsocFirmware(0), 0);
    EXPECT_EQ(Ops().size(), 16u);
}

TEST_F(PsocUpdate, AFailingEnableStatusStopsTheUpdateAndKeepsTheImage) {
    loader.FailAtRead(1, 0x11);
    Image(Line(0x38, 10, 1) + Line(0x39, 78, 2) + Line(0x3B, 10, 4));
    EXPECT_EQ(UpdatePsocFirmware(0), 0);
    EXPECT_EQ(Ops(), (std::vector<std::string>{"S3a", "W10", "R1"}));
    const std::string log = Log();
    EXPECT_NE(log.find("PSOC: Status error on enable: 11\n"), std::string::npos);
    EXPECT_NE(log.find("PSOC: Ending update.\n\n"), std::string::npos);
    EXPECT_EQ(ReadFile(root.Path("/sys/class/gpio/gpio179/value")), "01");  // reset all the same
    EXPECT_TRUE(Exists(root.Path(kPsocImagePath)));  // retried next time
}

TEST_F(PsocUpdate, AStatusErrorOnTheThirdCommandLineReportsLineThree) {
    loader.FailAtRead(3, 0x42);
    Image(Line(0x38, 10, 1) + Line(0x39, 78, 2) + Line(0x39, 78, 3) + Line(0x39, 78, 4) + Line(0x3B, 10, 4));
    EXPECT_EQ(UpdatePsocFirmware(0), 0);
    EXPECT_NE(Log().find("PSOC: Status error on data: x42, line=3\n"), std::string::npos);
    EXPECT_EQ(Ops(), Join({{"S3a", "W10", "R1"}, kData, kData}));
    EXPECT_TRUE(Exists(root.Path(kPsocImagePath)));
}

TEST_F(PsocUpdate, AnImageWithoutVerifySendsEveryDataLineOnce) {
    std::string shortLine = "FF39" + std::string(20, 'A') + "\n";  // missing bytes are zeros
    Image(Line(0x38, 10, 1) + Line(0x39, 78, 2) + shortLine);
    EXPECT_EQ(UpdatePsocFirmware(0), 0);
    EXPECT_EQ(Ops(), Join({{"S3a", "W10", "R1"}, kData, kData}));
    const std::vector<StandInBootLoader::Op> ops = loader.Ops();
    EXPECT_EQ(ops[9].bytes[11], 0xAA);
    EXPECT_EQ(ops[9].bytes[12], 0x00);
    EXPECT_TRUE(Exists(root.Path(kPsocImagePath)));
    EXPECT_NE(Log().find("PSOC: Ending update.\n\n"), std::string::npos);
}

TEST_F(PsocUpdate, OverlongLinesAreCutNotSplitIntoFurtherLines) {
    // 300 characters: its tail, had it been read as a line of its own, would be
    // an enable command.
    std::string longLine = Line(0x39, 78, 2);
    longLine.pop_back();
    longLine += std::string(300 - longLine.size() - 20, '0') + "FF38000000000000000000\n";
    Image(Line(0x38, 10, 1) + longLine + Line(0x3B, 10, 4));
    EXPECT_EQ(UpdatePsocFirmware(0), 1);
    EXPECT_EQ(Ops(), Join({{"S3a", "W10", "R1"}, kData, {"W10"}}));
}

TEST_F(PsocUpdate, WithoutTheBootLoaderTheWriteFailsAndTheUpdateEnds) {
    loader.Stop();
    Image(Line(0x38, 10, 1) + Line(0x3B, 10, 4));
    EXPECT_EQ(UpdatePsocFirmware(0), 0);
    EXPECT_NE(Log().find("PSOC: Write error on enable key\n"), std::string::npos);
    EXPECT_NE(Log().find("PSOC: Ending update.\n\n"), std::string::npos);
}
