// The VectorNav firmware upgrade: the check against the version file in a
// temporary root, the image reader's limits, the banner wait, and whole
// upgrades with the AHRS emulator's VN-100 model on the manual clock, which
// reads what the driver writes to port 0's device file (a plain file here)
// and answers into the port's ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "attitude/vectornav.h"
#include "attitude/vnfirmware.h"
#include "core/files.h"
#include "devices/serial.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"
#include "tests/attitude/attitude_fixture.h"
#include "tools/ahrs_sim/vn100_model.h"

namespace {

using attitudetest::AttitudeTest;

constexpr uint32_t kTick20ms = 655;

// "$" + body + "*" + checksum + CR LF, the checksum computed by the emulator's
// own code rather than the driver's.
std::string Sentence(const std::string& body, int mode = 8) {
    char sum[8];
    if (mode == 16) snprintf(sum, sizeof sum, "%04X", ahrssim::VnCrc16(body));
    else snprintf(sum, sizeof sum, "%02X", ahrssim::VnXor(body));
    return "$" + body + "*" + sum + "\r\n";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1)
        out.push_back(text.substr(at, lf + 1 - at));
    return out;
}

class VnFwTest : public AttitudeTest {
protected:
    void SetUp() override {
        AttitudeTest::SetUp();
        ResetSerialState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(testsupport::WriteFile(root.Path("/dev/vn"), ""));
        ASSERT_TRUE(FileOpen("/dev/vn", kSlotSerial0, kFileWrite, nullptr));
        SERIAL_PORT& p = G_Serial[0];
        p.func = 35;
        p.fileSlot = kSlotSerial0;
        p.fpFramer = FrameVnMsg;
        p.fpMsgParse = ParseVnMsg;
        G_AhrsPort = 0;
        G_AhrsModel = 5;
        G_NVRam.slipSens = 1;
    }
    void TearDown() override {
        FileClose(kSlotSerial0);
        ResetSerialState();
        ResetVnState();
        AttitudeTest::TearDown();
    }
    // What the driver wrote to the unit since the last call.
    std::string Sent() {
        const std::string all = testsupport::ReadFile(root.Path("/dev/vn"));
        const std::string out = all.substr(sentAt_);
        sentAt_ = all.size();
        return out;
    }
    static void Feed(const std::string& bytes) {
        SerialRxPut(0, reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        FrameVnMsg(0);
    }
    void WriteHome(const std::string& name, const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFile(root.Path(name), text)) << name;
    }
    // An image of n records of the given length, ":" + "R<n>" padded with "A".
    static std::string Image(int n, int lineLength = 43) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            std::string line = ":" + std::to_string(i);
            line.resize(static_cast<size_t>(lineLength), 'A');
            out += line + "\r\n";
        }
        return out;
    }
    // The unit reports its firmware: the driver's first register-4 reply runs the check.
    void UnitFirmware(const std::string& version) { Feed(Sentence("VNRRG,04," + version)); }
    int CountSent(const std::string& text, const std::string& what) { return CountOf(text, what); }
    size_t sentAt_ = 0;
};

// The check and the image reader, case by case: what is logged and whether
// "$VNFWU" goes out.
TEST_F(VnFwTest, CheckCases) {
    struct Case {
        const char* name;
        std::string info;  // the version file; "" for none
        std::string image;  // written as "fw.vnx"
        const char* unit;   // firmware the unit reports
        int32_t ias;        // tenths of a knot
        float groundSpeed;  // knots
        std::vector<std::string> logged;
        bool upgrade;
    };
    const std::string info = "Version:1.1.144.3\r\nFileName:fw.vnx\r\n";
    const std::vector<Case> cases = {
        {"equal versions send nothing", "Version:1.1.144.2\r\nFileName:fw.vnx\r\n", Image(5), "1.1.144.2", 0, 0,
         {"DEBUG: Check Version cur:1001144002 avail:1001144002\n", "INFO: AHRS Firmware is Up to Date\n"}, false},
        {"an older file", "Version:1.1.144.1\r\nFileName:fw.vnx\r\n", Image(5), "1.1.144.2", 0, 0,
         {"INFO: AHRS Firmware is Newer than Req'd\n"}, false},
        {"a file version of three parts counts as 0", "Version:1.1.144\r\nFileName:fw.vnx\r\n", Image(5), "1.1.144.2",
         0, 0, {"DEBUG: Check Version cur:1001144002 avail:0\n", "INFO: AHRS Firmware is Newer than Req'd\n"}, false},
        {"a part over 999 counts as 0", "Version:1.1.1000.2\r\nFileName:fw.vnx\r\n", Image(5), "1.1.144.2", 0, 0,
         {"avail:0\n", "INFO: AHRS Firmware is Newer than Req'd\n"}, false},
        {"a newer file on a unit of version 3 and up", "Version:3.0.0.2\r\nFileName:fw.vnx\r\n", Image(5), "3.0.0.1",
         0, 0,
         {"DEBUG: Check Version cur:3000000001 avail:3000000002\n",
          "INFO: AHRS Firmware Upgrade Req'd (3.0.0.1 to 3.0.0.2)\n", "INFO: AHRS Firmware Contains 5 records\n"},
         true},
        {"no version file", "", Image(5), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Version file Not Found\n"}, false},
        {"no file name", "Version:1.1.144.3\r\n", Image(5), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Version file Error\n"}, false},
        {"keys out of order", "FileName:fw.vnx\r\nVersion:1.1.144.3\r\n", Image(5), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Version file Error\n"}, false},
        {"a parent folder in the name", "Version:1.1.144.3\r\nFileName:../home/root/fw.vnx\r\n", Image(5),
         "1.1.144.2", 0, 0, {"WARNING: AHRS Firmware Version file Error\n"}, false},
        {"a folder in the name", "Version:1.1.144.3\r\nFileName:/home/root/fw.vnx\r\n", Image(5), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Version file Error\n"}, false},
        {"the name ..", "Version:1.1.144.3\r\nFileName:..\r\n", Image(5), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Version file Error\n"}, false},
        {"a backslash in the name", "Version:1.1.144.3\r\nFileName:..\\fw.vnx\r\n", Image(5), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Version file Error\n"}, false},
        {"moving by airspeed", info, Image(5), "1.1.144.2", 250, 0,
         {"INFO: AHRS Firmware Upgrade Req'd (1.1.144.2 to 1.1.144.3)\n",
          "WARNING: AHRS Firmware Upgrade Skipped, Aircraft Moving\n"},
         false},
        {"moving by ground speed", info, Image(5), "1.1.144.2", 0, 25.0f,
         {"WARNING: AHRS Firmware Upgrade Skipped, Aircraft Moving\n"}, false},
        {"standing just below 25 kt", info, Image(5), "1.1.144.2", 249, 24.9f,
         {"INFO: AHRS Firmware Contains 5 records\n"}, true},
        {"2200 records of 199 characters", info, Image(2200, 199), "1.1.144.2", 0, 0,
         {"INFO: AHRS Firmware Contains 2200 records\n"}, true},
        {"2201 records", info, Image(2201), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Image Refused, more than 2200 records\n"}, false},
        {"a line of 200 characters", info, Image(3) + std::string(200, 'B') + "\r\n", "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Image Refused, a line over 199 characters\n"}, false},
        {"a line of 300 characters", info, Image(3) + std::string(300, 'B') + "\n" + Image(2), "1.1.144.2", 0, 0,
         {"WARNING: AHRS Firmware Image Refused, a line over 199 characters\n"}, false},
        {"blank lines carry no record", info, "\r\n" + Image(2) + "\r\n\n", "1.1.144.2", 0, 0,
         {"INFO: AHRS Firmware Contains 2 records\n"}, true},
        {"an empty image", info, "", "1.1.144.2", 0, 0, {"INFO: AHRS Firmware Upgrade Req'd"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetVnState();
        DeleteFile(kVnVersionFilePath);
        if (!c.info.empty()) WriteHome("ahrsInfo.txt", c.info);
        WriteHome("fw.vnx", c.image);
        G_AirData.ias = c.ias;
        G_AirData.validCount = 40;
        G_FlightData.groundSpeed = c.groundSpeed;
        const size_t from = Log().size();
        Sent();
        UnitFirmware(c.unit);
        const std::string log = Log().substr(from);
        for (const std::string& l : c.logged) EXPECT_NE(log.find(l), std::string::npos) << l << "\n" << log;
        const std::string sent = Sent();
        EXPECT_EQ(CountSent(sent, "$VNFWU*"), c.upgrade ? 1 : 0) << sent;
        EXPECT_EQ(CountOf(log, "Contains"), c.upgrade ? 1 : 0);
        // A second report of the firmware in the same driver run makes no check.
        UnitFirmware(c.unit);
        EXPECT_EQ(Log().substr(from).size(), log.size());
    }
}

TEST_F(VnFwTest, TheImageRecordsAreTheLinesWithoutTheirFirstCharacter) {
    WriteHome("img.vnx", ":0A01\r\n:FF\n\r\n:1234567890");
    EXPECT_EQ(LoadVnImage("/home/root/img.vnx"), 3);
    EXPECT_STREQ(VnImageRecord(0), "0A01");
    EXPECT_STREQ(VnImageRecord(1), "FF");
    EXPECT_STREQ(VnImageRecord(2), "1234567890");
    EXPECT_STREQ(VnImageRecord(3), "");
    EXPECT_EQ(LoadVnImage("/home/root/none.vnx"), 0);
    EXPECT_STREQ(VnImageRecord(0), "");
}

TEST_F(VnFwTest, ABootLoaderNobodyAskedForGetsNoRecordAndNoSuccess) {
    Feed(Sentence("VNFWU"));
    Feed("VectorNav Bootloader v1.2.0.4\r\n");
    EXPECT_EQ(G_VnState.boot.awaitBanner, 0);
    EXPECT_EQ(Sent().find("$VNBLD"), std::string::npos);
    EXPECT_EQ(Log().find("Upgrade Complete"), std::string::npos);
    EXPECT_EQ(G_VnState.boot.progressMsg, nullptr);
    // Nothing more comes: the silence watch takes the unit out of its boot loader.
    for (int i = 0; i < 60; ++i) {
        TickAdvanceManual(3277);
        SendVnAidingStep(0);
    }
    EXPECT_EQ(G_VnState.boot.bootMode, 0);
    EXPECT_EQ(G_VnInfo.checksumMode, 8);
}

TEST_F(VnFwTest, BootLoaderTexts) {
    const std::vector<std::pair<int, const char*>> cases = {
        {0, "Success"}, {1, "Problem with VNX record"}, {4, "Problem with VNX record"}, {5, "Checksum error"},
        {6, "Problem with VNX file"}, {7, "Invalid VNX file or records sent out of order"},
        {8, "Data verification failed"}, {9, "Problem with firmware on device"},
        {10, "Problem with firmware on device"},
        {11, "Too many errors"}, {12, "Timeout expired"}, {13, "Contact Support"}, {14, "Unknown Error"},
        {-1, "Unknown Error"},
    };
    for (const auto& [code, text] : cases) EXPECT_STREQ(VnBootErrorText(code), text) << code;
}

// Into the boot loader by hand: the check loads a three-record image and the
// unit acknowledges "$VNFWU".
class VnBannerTest : public VnFwTest {
protected:
    void SetUp() override {
        VnFwTest::SetUp();
        WriteHome("ahrsInfo.txt", "Version:1.1.144.3\r\nFileName:fw.vnx\r\n");
        WriteHome("fw.vnx", ":AA\r\n:BB\r\n:CC\r\n");
        UnitFirmware("1.1.144.2");
        Feed(Sentence("VNFWU"));
        ASSERT_EQ(G_VnState.boot.awaitBanner, 1);
        ASSERT_EQ(G_VnInfo.checksumMode, 16);
        Sent();
    }
};

TEST_F(VnBannerTest, BlanksWhileNothingIsPendingAndTheBannersLineEndFromByte21On) {
    // Each poll with nothing pending sends two blanks.
    FrameVnMsg(0);
    FrameVnMsg(0);
    EXPECT_EQ(Sent(), "    ");
    // Under 30 bytes pending: wait, without blanks.
    Feed("x\nVectorNav Bootloader v");
    EXPECT_EQ(Sent(), "");
    // 33 bytes with the banner, but the only LF lies before byte 21.
    Feed("1.2.0.4");
    EXPECT_EQ(SerialRxCount(0), 31);
    FrameVnMsg(0);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(G_VnState.boot.awaitBanner, 1);
    // The banner's own line end: accepted, consumed through it, record 0 sent.
    Feed("\r\n$VN");
    EXPECT_EQ(G_VnState.boot.awaitBanner, 0);
    EXPECT_NE(Log().find("INFO: AHRS BLDR Version: v1.2.0.4\n"), std::string::npos);
    EXPECT_EQ(SerialRxCount(0), 3);
    EXPECT_EQ(Sent(), Sentence("VNBLD,AA", 16));
    const MSG_ENTRY* m = G_VnState.boot.progressMsg;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->text, " Upgrading AHRS / ");
    EXPECT_EQ(m->duration, 8192u);
    EXPECT_EQ(m->boxColour, 6);
    EXPECT_NE(Log().find("INFO: AHRS BLDR Sending Block 0 of 3\n"), std::string::npos);
}

TEST_F(VnBannerTest, PendingBytesWithoutTheBannerAreLeftWaiting) {
    const std::string noise(40, 'z');
    Feed(noise);
    FrameVnMsg(0);
    EXPECT_EQ(Sent(), "");
    EXPECT_EQ(SerialRxCount(0), 40);
    EXPECT_EQ(G_VnState.boot.awaitBanner, 1);
}

TEST_F(VnBannerTest, RepliesDriveTheRecordsAndTheProgressBar) {
    Feed("VectorNav Bootloader v1.2.0.4\r\n");
    EXPECT_EQ(Sent(), Sentence("VNBLD,AA", 16));
    Feed(Sentence("VNBLD,00", 16));
    EXPECT_EQ(Sent(), Sentence("VNBLD,BB", 16));
    EXPECT_STREQ(G_VnState.boot.progressMsg->text, " Upgrading AHRS \\ ");
    Feed(Sentence("VNBLD,05", 16));
    EXPECT_EQ(Sent(), Sentence("VNBLD,BB", 16));
    Feed(Sentence("VNBLD,0", 16));
    EXPECT_EQ(Sent(), Sentence("VNBLD,CC", 16));
    Feed(Sentence("VNBLD,00", 16));
    EXPECT_EQ(Sent(), "");
    EXPECT_NE(Log().find("INFO: AHRS Upgrade Complete\n"), std::string::npos);
    const MSG_ENTRY* m = G_VnState.boot.progressMsg;
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->text, " Upgrading AHRS Success ");
    EXPECT_EQ(m->duration, 32768u);
    // Only one progress message at a time.
    int shown = 0;
    for (const MSG_ENTRY& e : G_msgRing)
        shown += e.inUse && std::string(e.text).find("Upgrading AHRS") != std::string::npos;
    EXPECT_EQ(shown, 1);
    // Replies after the last record send nothing.
    Feed(Sentence("VNBLD,00", 16));
    EXPECT_EQ(Sent(), "");
}

TEST_F(VnBannerTest, ErrorCodesResetTheUnit) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"VNBLD,08", "ERROR: AHRS BLDR ret:8, <Data verification failed>\n"},
        {"VNBLD,0D", "ERROR: AHRS BLDR ret:13, <Contact Support>\n"},
        {"VNBLD,1F", "ERROR: AHRS BLDR ret:31, <Unknown Error>\n"},
        {"VNBLD,XY", "ERROR: AHRS BLDR ret:-1, <Unknown Error>\n"},
    };
    for (const auto& [reply, line] : cases) {
        SCOPED_TRACE(reply);
        G_VnState.boot.bootMode = 1;
        G_VnState.boot.awaitBanner = 1;
        G_VnInfo.checksumMode = 16;
        G_VnState.boot.recordCount = 3;
        Feed("VectorNav Bootloader v1.2.0.4\r\n");
        Sent();
        Feed(Sentence(reply, 16));
        EXPECT_NE(Log().find(line), std::string::npos);
        // The reset goes out in the boot loader's CRC; the driver is back to 8 bits.
        EXPECT_EQ(Sent(), Sentence("VNRST", 16));
        EXPECT_EQ(G_VnInfo.checksumMode, 8);
        EXPECT_EQ(G_VnState.boot.bootMode, 0);
        EXPECT_EQ(G_VnState.boot.awaitBanner, 0);
    }
}

// Whole upgrades with the emulator's VN-100 model.
class VnFwUnitTest : public VnFwTest {
protected:
    // 20-ms steps: the unit takes what the driver wrote and answers at once;
    // the framer polls every step and the aiding step runs every fifth.
    void Run(ahrssim::Vn100& unit, double seconds) {
        const int steps = static_cast<int>(seconds * 50.0 + 0.5);
        for (int i = 0; i < steps; ++i) {
            TickAdvanceManual(kTick20ms);
            ms_ += 20;
            unit.Step(ms_);
            const std::string sent = Sent();
            all_ += sent;
            unit.Feed(sent);
            Feed(unit.Output());
            if (++step_ % 5 == 0) SendVnAidingStep(0);
        }
    }
    static ahrssim::Vn100Options Options(const std::vector<std::string>& args) {
        ahrssim::Vn100Options o;
        std::string error;
        for (const std::string& a : args) EXPECT_TRUE(ahrssim::ParseVn100Option(a, &o, &error)) << error;
        return o;
    }
    // The image the emulator's generator writes, as records.
    std::vector<std::string> GeneratedImage(const std::string& version, int records) {
        std::string error;
        EXPECT_TRUE(ahrssim::WriteVn100Image(root.home(), version, records, &error)) << error;
        std::vector<std::string> out;
        for (std::string l : Lines(testsupport::ReadFile(root.Path("VN100_" + version + ".vnx")))) {
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
            out.push_back(l.substr(1));
        }
        return out;
    }
    // The "$VNBLD" commands the driver sent, whole.
    std::vector<std::string> RecordsSent() const {
        std::vector<std::string> out;
        // The blanks of the banner wait run into the line that follows them.
        for (std::string l : Lines(all_)) {
            l.erase(0, l.find_first_not_of(' '));
            if (l.compare(0, 7, "$VNBLD,") == 0) out.push_back(l);
        }
        return out;
    }
    int64_t ms_ = 0;
    uint64_t step_ = 0;
    std::string all_;
};

TEST_F(VnFwUnitTest, AGeneratedImageGoesOutInOrderByteForByteAndTheUnitRestartsOnIt) {
    const std::vector<std::string> records = GeneratedImage("1.1.145.0", 250);
    ASSERT_EQ(records.size(), 251u);
    ahrssim::Vn100 unit(Options({"--firmware=1.1.144.2", "--upgrade-to=1.1.145.0"}));
    Run(unit, 20.0);
    std::string log = Log();
    EXPECT_NE(log.find("INFO: AHRS Firmware Upgrade Req'd (1.1.144.2 to 1.1.145.0)\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: AHRS Firmware Contains 251 records\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: AHRS Entering Boot Loader\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: AHRS BLDR Version: v1.2.0.4\n"), std::string::npos);
    for (const char* l : {"INFO: AHRS BLDR Sending Block 0 of 251\n", "INFO: AHRS BLDR Sending Block 100 of 251\n",
                          "INFO: AHRS BLDR Sending Block 200 of 251\n", "INFO: AHRS Upgrade Complete\n"})
        EXPECT_EQ(CountOf(log, l), 1) << l;
    // Byte for byte, in order, each once, in the CRC mode.
    const std::vector<std::string> sent = RecordsSent();
    ASSERT_EQ(sent.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(sent[i], Sentence("VNBLD," + records[i], 16)) << i;
    EXPECT_EQ(unit.records(), records);
    // The unit restarted on the new firmware and fell silent to the boot
    // loader's checksum; the silence watch reset it and the driver configured
    // it again, where the firmware check is not made a second time.
    EXPECT_EQ(unit.firmware(), "1.1.145.0");
    EXPECT_NE(log.find("AHRS: No Data for 5 sec, Sending Reset\n"), std::string::npos);
    EXPECT_STREQ(G_VnInfo.firmwareText, "1.1.145.0");
    EXPECT_EQ(G_VnInfo.checksumMode, 8);
    EXPECT_EQ(CountOf(log, "WARNING: AHRS Firmware Version file Not Found\n"), 1);
    EXPECT_EQ(CountOf(all_, "$VNFWU*"), 1);
}

TEST_F(VnFwUnitTest, ChecksumErrorsRepeatTheRecordUpToTenTimes) {
    struct Case {
        const char* code;  // --fw-code for record 3
        int sentOfRecord3;
        bool completes;
    };
    for (const Case& c : {Case{"3:5:2", 3, true}, Case{"3:5:9", 10, true}, Case{"3:5", 10, false}}) {
        SCOPED_TRACE(c.code);
        ResetVnState();
        SerialFlushRx(0);
        all_.clear();
        const size_t from = Log().size();
        const std::vector<std::string> records = GeneratedImage("1.1.145.0", 20);
        ahrssim::Vn100 unit(
            Options({"--firmware=1.1.144.2", "--upgrade-to=1.1.145.0", std::string("--fw-code=") + c.code}));
        Run(unit, 3.0);
        const std::string log = Log().substr(from);
        const std::vector<std::string> sent = RecordsSent();
        EXPECT_EQ(std::count(sent.begin(), sent.end(), Sentence("VNBLD," + records[3], 16)), c.sentOfRecord3);
        if (c.completes) {
            EXPECT_EQ(unit.records(), records);
            EXPECT_EQ(CountOf(log, "INFO: AHRS Upgrade Complete\n"), 1);
            EXPECT_EQ(log.find("ERROR: AHRS BLDR"), std::string::npos);
        } else {
            EXPECT_EQ(unit.records(), std::vector<std::string>(records.begin(), records.begin() + 3));
            EXPECT_EQ(CountOf(log, "ERROR: AHRS BLDR ret:5, <Checksum error>\n"), 1);
            EXPECT_EQ(log.find("INFO: AHRS Upgrade Complete\n"), std::string::npos);
            EXPECT_EQ(unit.firmware(), "1.1.144.2");
            EXPECT_EQ(G_VnInfo.checksumMode, 8);
            EXPECT_EQ(G_VnState.boot.bootMode, 0);
        }
    }
}

TEST_F(VnFwUnitTest, AVerificationFailureResetsTheUnitBackToTheEightBitChecksum) {
    const std::vector<std::string> records = GeneratedImage("1.1.145.0", 20);
    ahrssim::Vn100 unit(Options({"--firmware=1.1.144.2", "--upgrade-to=1.1.145.0", "--fw-code=2:8"}));
    Run(unit, 10.0);
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "ERROR: AHRS BLDR ret:8, <Data verification failed>\n"), 1);
    EXPECT_EQ(RecordsSent().size(), 3u);
    EXPECT_EQ(unit.records().size(), 2u);
    EXPECT_EQ(CountOf(all_, Sentence("VNRST", 16)), 1);
    // The old firmware runs again, configured in the 8-bit mode; the upgrade
    // is not tried again in this run.
    EXPECT_EQ(unit.firmware(), "1.1.144.2");
    EXPECT_FALSE(unit.inBootLoader());
    EXPECT_EQ(G_VnInfo.checksumMode, 8);
    EXPECT_STREQ(G_VnInfo.firmwareText, "1.1.144.2");
    EXPECT_EQ(CountOf(log, "WARNING: AHRS Firmware Version file Not Found\n"), 1);
    EXPECT_EQ(CountOf(all_, "$VNFWU*"), 1);
    EXPECT_NE(log.find("INFO: AHRS Async Rate: 25Hz\n"), std::string::npos);
}

TEST_F(VnFwUnitTest, ARestartInFlightSkipsTheUpgradeForTheRun) {
    GeneratedImage("1.1.145.0", 20);
    G_AirData.ias = 1200;
    G_FlightData.groundSpeed = 118.0f;
    ahrssim::Vn100 unit(Options({"--firmware=1.1.144.2", "--uptime=60"}));
    Run(unit, 4.0);
    // Stopping later changes nothing: the check was made.
    G_AirData.ias = 0;
    G_FlightData.groundSpeed = 0.0f;
    Run(unit, 2.0);
    const std::string log = Log();
    EXPECT_EQ(CountOf(log, "WARNING: AHRS Firmware Upgrade Skipped, Aircraft Moving\n"), 1);
    EXPECT_EQ(CountOf(all_, "$VNFWU"), 0);
    EXPECT_FALSE(unit.inBootLoader());
    EXPECT_NE(log.find("INFO: AHRS Async Rate: 25Hz\n"), std::string::npos);
}

TEST_F(VnFwUnitTest, ATraversingFileNameSendsNothing) {
    GeneratedImage("1.1.145.0", 20);
    // The version file points out of home/root at a file the unit must never see.
    ASSERT_TRUE(PlatformMakeDirs("/etc"));
    WriteHome("/etc/secret", ":SECRET\r\n");
    WriteHome("ahrsInfo.txt", "Version:1.1.145.0\r\nFileName:../../etc/secret\r\n");
    ahrssim::Vn100 unit(Options({"--firmware=1.1.144.2"}));
    Run(unit, 4.0);
    EXPECT_EQ(CountOf(Log(), "WARNING: AHRS Firmware Version file Error\n"), 1);
    EXPECT_EQ(CountOf(all_, "$VNFWU"), 0);
    EXPECT_EQ(all_.find("SECRET"), std::string::npos);
}

}  // namespace
