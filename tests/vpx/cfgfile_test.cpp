// The VP-X settings file: what a fresh state writes, how values are read back
// (labels, flag bits, ranges, the fixed defaults), the SAVE of a pin page and
// the restore to the controller, and files a card may carry.
#include <sys/stat.h>

#include <functional>

#include "engine/engine.h"
#include "tests/vpx/vpx_fixture.h"

using namespace vpxtest;

namespace {

class VpxCfgTest : public VpxTest {
protected:
    void SetUp() override {
        VpxTest::SetUp();
        mkdir(root_.Path("cfg").c_str(), 0755);
    }
    std::string Path() const { return root_.Path("cfg/QXSVPX.QXC"); }
    // Every record in its range, as a configured controller has them.
    static void FillValid() {
        G_Vpx.flapCfg.breaker = 5;
        G_Vpx.wigwagCfg = {255, 255, 10, 80};
        G_Vpx.systemCfg = {0, 255};
        for (int s = 1; s <= 28; ++s) G_Vpx.dev[s].breakerAmps = G_vpxSlots[s].breakerMin;
    }
    void Load(const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFile(Path(), text));
        VPX_LoadCfgFile();
    }
};

TEST_F(VpxCfgTest, AFreshStateWrites173LinesWithTheFixedDefaults) {
    EXPECT_EQ(VPX_WriteCfg(), 173);
    VPX_SaveCfgFile();
    const std::string text = testsupport::ReadFile(Path());
    EXPECT_EQ(Count(text, "\n"), 173u - 25u);  // the 25 empty output labels are left out
    for (const char* line : {"FLAPS.LABEL, FLAPS\n", "STARTER.ENABLE, 1\n", "ROLL_TRIM.LABEL, ROLL_TRIM\n",
                             "PITCH_TRIM.LABEL, PITCH_TRIM\n", "PITCH_TRIM.LOW_POWER, 40\n", "WIGWAG.LABEL, WIGWAG\n",
                             "FLAPS.ENDPOINT_DURATION, 0\n", "2A-2.FAULT, 0\n", "SYSTEM.FIELD_BAK, 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("FLAPS.LABEL"), 0u);
    EXPECT_LT(text.find("2A-2.FAULT"), text.find("ROLL_TRIM.LABEL"));
    EXPECT_LT(text.find("WIGWAG.SPEED"), text.find("SYSTEM.OVERVOLTSEL"));
    bool done = false;
    for (const MSG_ENTRY& m : G_msgRing) done |= m.inUse && std::string(m.text) == "Writing QXSVPX.QXC ... DONE";
    EXPECT_TRUE(done);

    // What was written reads back the same.
    G_Vpx.dev[7].breakerAmps = 4;
    G_Vpx.flapCfg.maxSpeed = 120;
    VPX_SaveCfgFile();
    ResetVpxState();
    VPX_LoadCfgFile();
    EXPECT_EQ(G_Vpx.dev[7].breakerAmps, 4);
    EXPECT_EQ(int{G_Vpx.flapCfg.maxSpeed}, 120);
}

struct ReadCase {
    const char* name;
    const char* file;
    std::function<bool()> check;
};

TEST_F(VpxCfgTest, ValuesAreReadByTheirFieldsRules) {
    const std::vector<ReadCase> cases = {
        {"label trimmed both ends", "FLAPS.LABEL,   FLAPS  \n", [] { return std::string(G_Vpx.dev[0].name) == "FLAPS"; }},
        {"only the first 11 trimmed at the end", "FLAPS.LABEL,    FLAPS MOTOR  \n",
         [] { return std::string(G_Vpx.dev[0].name) == "FLAPS MOTOR "; }},
        {"FAULT 7 is 1", "5A-3.FAULT, 7\n", [] { return G_Vpx.dev[6].fault == 1; }},
        {"ENABLE 2 clears the bit", "FLAPS.ENABLE, 2\n", [] { return (G_Vpx.flapCfg.flags & 0x40) == 0; }},
        {"ENABLE 3 sets it", "FLAPS.ENABLE, 3\n", [] { return (G_Vpx.flapCfg.flags & 0x40) != 0; }},
        {"LOW_POWER 70 becomes 40", "PITCH_TRIM.LOW_POWER, 70\n", [] { return G_Vpx.pitchCfg.lowPower == 40; }},
        {"no wig-wag keys", "FLAPS.UP_POSN, 12\n",
         [] { return G_Vpx.wigwagCfg.dev1 == 0 && G_Vpx.wigwagCfg.dev2 == 0 && G_Vpx.flapCfg.up == 12; }},
        {"the last of twice the same key", "5A-1.BREAKER, 3\n5A-1.BREAKER, 4\n",
         [] { return G_Vpx.dev[4].breakerAmps == 4; }},
        {"not a number is 0", "5A-1.SWITCH, x9\n", [] { return G_Vpx.dev[4].switchId == 0; }},
        {"a sign and blanks", "FLAPS.MAX_SPEED,   +250kt\n", [] { return G_Vpx.flapCfg.maxSpeed == 250; }},
        {"breaker out of the slot's range not taken", "15A-1.BREAKER, 3\n10A-1.BREAKER, 266\n",
         [] { return G_Vpx.dev[23].breakerAmps == 0 && G_Vpx.dev[17].breakerAmps == 0; }},
        {"wig-wag lamp none", "WIGWAG.DEV1, 255\nWIGWAG.DEV2, 3\n",
         [] { return G_Vpx.wigwagCfg.dev1 == 255 && G_Vpx.wigwagCfg.dev2 == 0; }},
        {"backup field 26 refused", "SYSTEM.FIELD_BAK, 26\n", [] { return G_Vpx.systemCfg.fieldBak == 0; }},
        {"int32 extremes", "5A-1.FAULT, -2147483648\n5A-2.SWITCH, 99999999999999999999\n",
         [] { return G_Vpx.dev[4].fault == 1 && G_Vpx.dev[5].switchId == 0; }},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetVpxState();
        Load(c.file);
        EXPECT_TRUE(c.check());
    }
    EXPECT_NE(Log().find("WARNING: QXSVPX.QXC 10A-1.BREAKER,  266 out of range, not taken\n"), std::string::npos)
        << Log();
}

TEST_F(VpxCfgTest, OversizedFilesAreReadWithinTheirBuffers) {
    std::string text;
    text += "FLAPS.LABEL, " + std::string(95, 'L') + "\n";
    text += "5A-1.LABEL, ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
    text += "5A-2.LABEL, " + std::string(200, ' ') + "X\n";
    text += "5A-3.LABEL, " + std::string(95, 'Q') + "\n";
    for (int i = 0; i < 1100; ++i) text += "UNKNOWN.KEY" + std::to_string(i) + ", " + std::string(90, '7') + "\n";
    Load(text);
    EXPECT_EQ(std::string(G_Vpx.dev[0].name), std::string(15, 'L'));
    EXPECT_EQ(std::string(G_Vpx.dev[4].name), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(std::string(G_Vpx.dev[5].name), "");
    EXPECT_EQ(VPX_WriteCfg(), 173);
}

TEST_F(VpxCfgTest, SavingThePinPageSendsItsSpecWritesTheFileAndQueries) {
    G_vpxEditDevice = 5;
    G_Vpx.dev[5].breakerAmps = 3;
    G_Vpx.dev[5].switchId = 2;
    G_Vpx.dev[5].fault = 1;
    VPX_SaveEditedDevice();
    EXPECT_NE(Log().find("INFO: VPX DevSpec: Pin: 0x05 Breaker: 0x03 Switch: 0x02 Fault: 0x01\n"), std::string::npos);
    const std::vector<Bytes> frames = SentFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], Frame(0x11, 0, 5, {5, 3, 2, 1}));
    EXPECT_EQ(frames[1], Frame(0x11, 5, 0, {5}));
    EXPECT_NE(testsupport::ReadFile(Path()).find("5A-2.BREAKER, 3\n"), std::string::npos);
}

TEST_F(VpxCfgTest, SavingTheFlapPageRebuildsTheFlapCurve) {
    G_vpxEditDevice = 0;
    G_Vpx.flapCfg.flags = 0x40;
    G_Vpx.flapCfg.up = 15;
    G_Vpx.flapCfg.down = 215;
    VPX_SaveEditedDevice();
    EXPECT_EQ(CountSent(0x11, 3), 1u);
    EXPECT_EQ(G_instCal[FLAP_ANG].NUM_CAL_PTS, 2);
    EXPECT_EQ(G_instCal[FLAP_ANG].points[0].AD_VALUE, 15);
    EXPECT_EQ(G_instCal[FLAP_ANG].points[1].AD_VALUE, 215);
    EXPECT_EQ(G_instCal[FLAP_ANG].points[1].DISPLAY_VALUE, 1000);
}

TEST_F(VpxCfgTest, RestoreSendsEveryRecordOnlyWhenTheFileHasThem) {
    EXPECT_EQ(VPX_RestoreCal(), 0);
    EXPECT_TRUE(Sent().empty());

    FillValid();
    VPX_SaveCfgFile();
    Sent().clear();
    const uint32_t start = GetNowTicks();
    EXPECT_EQ(VPX_RestoreCal(), 1);
    size_t config = 0;
    for (uint8_t minor = 0; minor <= 4; ++minor) config += CountSent(0x11, minor);
    EXPECT_EQ(config, 33u);
    EXPECT_GE(GetNowTicks() - start, 33u * 164u);
    EXPECT_EQ(CountSent(0x10, 1), 1u);  // the restarted link's first query
    EXPECT_NE(Log().find("INFO: Restoring VP-X calibration from QXSVPX.QXC File\n"), std::string::npos);

    // A record with a value out of range stays with the controller.
    std::string text = testsupport::ReadFile(Path());
    text += "5A-1.BREAKER, 266\n";
    ASSERT_TRUE(testsupport::WriteFile(Path(), text));
    Sent().clear();
    EXPECT_EQ(VPX_RestoreCal(), 0);
    config = 0;
    for (uint8_t minor = 0; minor <= 4; ++minor) config += CountSent(0x11, minor);
    EXPECT_EQ(config, 32u);
    for (const Bytes& f : SentFrames()) EXPECT_FALSE(f[2] == 0x11 && f[3] == 0 && f[4] == 4) << "slot 4 sent";
}

// A SAVE in the set-up mode, where the controller is never queried: every
// record it did not report is written as zeros, which its ranges refuse. A
// restore leaves those out without failing and sends what was configured.
TEST_F(VpxCfgTest, ARestoreLeavesOutWhatTheControllerNeverReported) {
    G_Vpx.dev[5].enable = 1;
    G_Vpx.dev[5].breakerAmps = 3;
    G_Vpx.dev[5].switchId = 2;
    G_Vpx.dev[5].fault = 1;
    VPX_SaveCfgFile();
    const std::string saved = testsupport::ReadFile(Path());
    for (const char* line : {"FLAPS.BREAKER, 0\n", "5A-1.BREAKER, 0\n", "WIGWAG.DEV1, 0\n", "SYSTEM.FIELD_BAK, 0\n"})
        ASSERT_NE(saved.find(line), std::string::npos) << line;

    ResetVpxState();  // the replaced controller's display starts afresh
    Sent().clear();
    EXPECT_EQ(VPX_RestoreCal(), 1);
    EXPECT_EQ(CountSent(0x11, 0), 1u);  // the one output configured
    EXPECT_EQ(SentFrames()[0], Frame(0x11, 2, 29, {0x80, 0, 0, 0, 40, 0, 0}));
    bool output = false;
    for (const Bytes& f : SentFrames()) output |= f == Frame(0x11, 0, 5, {5, 3, 2, 1});
    EXPECT_TRUE(output);
    EXPECT_EQ(CountSent(0x11, 2), 2u);  // both trims: in range, sent as the file has them
    EXPECT_EQ(CountSent(0x11, 3), 0u);  // flaps, wig-wag, system: never reported
    EXPECT_EQ(CountSent(0x11, 4), 0u);
    EXPECT_EQ(CountSent(0x11, 1), 0u);
    EXPECT_EQ(Log().find("out of range"), std::string::npos) << Log();

    // A record with something of its own and a value out of range is still
    // refused, and the restore fails; the others go out as before.
    ASSERT_TRUE(testsupport::WriteFile(Path(), saved + "WIGWAG.SPEED, 80\n"));
    Sent().clear();
    EXPECT_EQ(VPX_RestoreCal(), 0);
    EXPECT_EQ(CountSent(0x11, 0), 1u);
    EXPECT_EQ(CountSent(0x11, 4), 0u);
    EXPECT_NE(Log().find("WARNING: QXSVPX.QXC WIGWAG.DEV1,  0 out of range, not taken\n"), std::string::npos) << Log();
}

}  // namespace

namespace {

// The boot loader's unlock value: taken only as 8 hex digits, never made up,
// and written back only when it was set.
TEST_F(VpxCfgTest, TheBootUnlockValueIsASettingWrittenOnlyWhenSet) {
    struct Case {
        const char* line;
        bool set;
        uint32_t value;
    };
    const Case cases[] = {
        {"SYSTEM.BOOT_UNLOCK, 5a3c0F01\n", true, 0x5A3C0F01},
        {"SYSTEM.BOOT_UNLOCK, 5A3C0F0\n", false, 0},
        {"SYSTEM.BOOT_UNLOCK, 5A3C0F011\n", false, 0},
        {"SYSTEM.BOOT_UNLOCK, 5A3C0G01\n", false, 0},
        {"SYSTEM.OVERVOLTSEL, 1\n", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Load(c.line);
        EXPECT_EQ(VPX_BootUnlockSet(), c.set);
        EXPECT_EQ(VPX_BootUnlockValue(), c.value);
        VPX_SaveCfgFile();
        const std::string text = testsupport::ReadFile(Path());
        EXPECT_EQ(text.find("SYSTEM.BOOT_UNLOCK, 5A3C0F01\n") != std::string::npos, c.set) << text;
        EXPECT_EQ(text.find("BOOT_UNLOCK") != std::string::npos, c.set) << text;
    }
    EXPECT_EQ(Count(Log(), "SYSTEM.BOOT_UNLOCK is not 8 hex digits"), 3u);
}

}  // namespace
