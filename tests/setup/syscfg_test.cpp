// SYSTEM configuration keys, module roles and calibration keys.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "core/cfgfile.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "platform/net.h"
#include "core/files.h"
#include "attitude/syscfg.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/calibration.h"
#include "panel/discrete.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

// Fixture for loading and writing the configuration files under a temporary root.
// ApplySystemConfig works on global tables, so the module and serial tables are saved before each
// test and put back after it, while the settings record, limits and calibrations start from zero.
class SysCfgTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        mkdir(root_.Path("cfg").c_str(), 0755);
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memcpy(savedSerial_, G_Serial, sizeof savedSerial_);
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        std::memset(G_instLimits, 0, sizeof(INST_LIMITS) * INST_COUNT);
        std::memset(G_instCal, 0, sizeof(INST_CAL) * INST_COUNT);
    }
    void TearDown() override {
        // The sockets are closed before the table is copied back: the slot numbers are in
        // G_modules, and the copy would overwrite the ones that are needed to find the open
        // sockets.
        for (const MODULE_CFG& m : G_modules)
            if (FileIsOpen(m.sockSlot)) FileClose(m.sockSlot);
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
        std::memcpy(G_Serial, savedSerial_, sizeof savedSerial_);
    }
    std::string Log() const { return testsupport::LogText(root_); }
    // ASSERT_TRUE leaves only this helper when the write fails. The calling test is marked as
    // failed but runs on.
    void System(const std::string& text) { ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), text)); }
    std::string File(const char* p) { return ReadFile(root_.Path(p)); }

    TempRoot root_;
    // Besides the restore at the end, the role test copies this table back before every case, to
    // start from the defaults.
    MODULE_CFG savedModules_[MODULE_COUNT];
    SERIAL_PORT savedSerial_[kSerialPortCount];
};

// The position of a key in G_systemKeys is its position in the file, so a key moved within the
// table fails here even if it still loads correctly.
TEST_F(SysCfgTest, KeyTableHoldsTheSystemKeysInFileOrder) {
    const char* names[] = {
        "SYSTEM_TYPE", "AP_PITCH_MODE", "EFIS_INSTALLED", "AHRS_TYPE", "NET_AHRS_MODE", "ENGINE_INSTALLED",
        "NET_ENG_MODE", "AIR_INSTALLED", "NET_AIR_MODE", "NET_WX_MODE", "NET_ENABLE", "NET_IP_ADR",
        "NET_IP_ADR_LOCAL", "NET_IP_ADR_OTHER", "SERIAL1_FUNC", "SERIAL1_BAUD", "SERIAL2_FUNC",
        "SERIAL2_BAUD", "SERIAL3_FUNC", "SERIAL3_BAUD", "SERIAL4_FUNC", "SERIAL4_BAUD", "GPSNAV1_PORT",
        "GPSNAV2_PORT", "GPSNAV3_PORT", "LOG_ENABLE", "BARO_UNITS", "INPUT_USAGE_1", "INPUT_USAGE_2",
        "INPUT_USAGE_3", "INPUT_LOGIC_1", "INPUT_LOGIC_2", "INPUT_LOGIC_3", "INPUT_TIMEOUT_1",
        "INPUT_TIMEOUT_2", "INPUT_TIMEOUT_3", "INPUT_AUDIO_1", "INPUT_AUDIO_2", "INPUT_AUDIO_3", "INPUT_1",
        "INPUT_2", "INPUT_3", "INPUT_LABEL_1", "INPUT_LABEL_2", "INPUT_LABEL_3", "VPX_INSTALLED", "ADMIN_CODE", "",
    };
    // The list has 47 names and an empty one at the end. Only entries with a non-zero size are
    // counted, so 47 also proves that the empty entry has size 0. The loop indexes both arrays, so
    // names must grow together with kSystemKeyCount.
    int used = 0;
    for (int i = 0; i < kSystemKeyCount; ++i) {
        EXPECT_STREQ(G_systemKeys[i].name, names[i]) << i;
        used += G_systemKeys[i].size != 0;
    }
    EXPECT_EQ(used, 47);
    for (const char* alias : {"NET_IP_ADR", "BARO_UNITS", "INPUT_1", "INPUT_2", "INPUT_3"})
        for (const CFG_KEY_DESC& d : G_systemKeys)
            if (std::strcmp(d.name, alias) == 0) { EXPECT_EQ(d.size, 1) << alias; }
}

// Changes settings of several kinds, writes the file, checks its lines, then overwrites settings
// in memory and loads the file again.
TEST_F(SysCfgTest, WrittenFileReadsBackToTheSameSettings) {
    G_NVRam.systemType = 3;
    G_NVRam.apPitchMode = 1;
    G_modules[MOD_ENG].hwMode = OFFLINE;
    G_AhrsModel = 5;
    G_netAddr.ownUnit = 177;
    G_Serial[2].func = 22;
    G_Serial[2].baud = 4;
    const int32_t noPort = -1;  // a port byte of 0xFF is written sign-extended
    // Copies a single byte into the first port entry. Every byte of -1 is 0xFF, so the byte order
    // of the machine does not matter.
    std::memcpy(reinterpret_cast<uint8_t*>(&G_Nav) + offsetof(NAV_DATA, srcPort), &noPort, 1);
    G_logInterval = 10;
    G_inputs[1].usage = INPUT_GEAR;
    G_inputs[1].timeout = 90;
    std::snprintf(G_inputs[1].label, sizeof G_inputs[1].label, "GEAR");
    G_instLimits[VOLTS].MAX = 160;
    G_instLimits[VOLTS].YELLOW_LOW = 120;
    WriteSystemCfg();
    const std::string text = File("cfg/SYSTEM.QXD");
    // The line break at the end of each text makes the match cover the whole value: LOG_ENABLE, 10
    // would not be satisfied by 100. In the list of absent keys below, the comma after NET_IP_ADR
    // keeps NET_IP_ADR_LOCAL from matching.
    for (const char* line : {"SYSTEM_TYPE, 3\n", "AP_PITCH_MODE, 1\n", "ENGINE_INSTALLED, 0\n", "AHRS_TYPE, 5\n",
                             "NET_IP_ADR_LOCAL, 177\n", "SERIAL2_FUNC, 22\n", "GPSNAV1_PORT, -1\n",
                             "LOG_ENABLE, 10\n", "INPUT_USAGE_2, 5\n", "INPUT_TIMEOUT_2, 90\n",
                             "INPUT_LABEL_2, GEAR\n", "VOLTS.MAX, 160\n", "VOLTS.YELLOW_LOW, 120\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Read aliases and zero limits are not written.
    for (const char* absent : {"NET_IP_ADR,", "BARO_UNITS", "INPUT_1,", "VOLTS.RED_HIGH"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    // A search with rfind from position 0 can only match at the very start of the text.
    EXPECT_EQ(text.rfind("SYSTEM_TYPE, 3\n", 0), 0u);  // the first line

    // After this, the values checked below can only have come from the file. The inputs need no
    // clearing, because loading clears the input block itself.
    G_NVRam.systemType = 0;
    G_AhrsModel = 0;
    G_Serial[2].func = 0;
    G_logInterval = 0;
    G_instLimits[VOLTS].MAX = 0;
    ApplySystemConfig();
    // The plus sign makes an int out of the field, so gtest compares and prints a number and not a
    // reference to the field.
    EXPECT_EQ(+G_NVRam.systemType, 3);
    EXPECT_EQ(G_AhrsModel, 5);
    EXPECT_EQ(G_Serial[2].func, 22);
    EXPECT_EQ(G_logInterval, 10);
    EXPECT_EQ(G_inputs[1].usage, INPUT_GEAR);
    EXPECT_EQ(G_inputs[1].timeout, 90);
    EXPECT_STREQ(G_inputs[1].label, "GEAR");
    EXPECT_EQ(G_instLimits[VOLTS].MAX, 160);
    EXPECT_EQ(G_instLimits[VOLTS].YELLOW_LOW, 120);
    EXPECT_NE(Log().find("INFO: CFG SYSTEM_TYPE: QX-40_LED\n"), std::string::npos);
}

// Feeds one file with unusual spellings, old key names, over-long and unknown entries, then checks
// where each value lands. Two smaller files follow, to show what a later load leaves unchanged.
TEST_F(SysCfgTest, KeysAndValuesAsTheFileGivesThem) {
    // Lower-case system_type is accepted here, although the calibration files need exact keys.
    // Later lines win: YELLOW_HIGH 140 is replaced by GREEN_HIGH 145, since both go to the same
    // field. INPUT_1 sets a label, and the blanks before GEAR are dropped.
    System("system_type, 2\n"
           "batvolts.MAX, 999\n"
           "VOLTS.MAX, 150\n"
           "VOLTS.YELLOW_HIGH, 140\n"
           "VOLTS.GREEN_HIGH, 145\n"
           "BACKVOLTS.GREEN_LOW, 110\n"
           "BARO_UNITS, MB\n"
           "INPUT_1,   GEAR\n"
           "INPUT_LABEL_2, " + std::string(40, 'L') + "\n"
           "INPUT_TIMEOUT_3,  75\n"
           "GPSNAV2_PORT, 3\n"
           "NET_IP_ADR, 178\n"
           "LOG_ENABLE, 0\n"
           "UNKNOWN_KEY, 1\n"
           "BATVOLTS.YELLOW_LOW, 5\n");
    ApplySystemConfig();
    EXPECT_EQ(+G_NVRam.systemType, 2);
    EXPECT_EQ(G_instLimits[VOLTS].MAX, 150);
    EXPECT_EQ(G_instLimits[VOLTS].YELLOW_HIGH, 145);  // GREEN_HIGH is read into YELLOW_HIGH
    EXPECT_EQ(G_instLimits[BACKVOLTS].YELLOW_LOW, 110);
    // Bit value 2 in the altitude units stands for millibars. Only this bit is tested, so other
    // unit bits do not disturb the check.
    EXPECT_EQ(G_instLimits[ALTITUDE].UNITS & 2, 2);
    EXPECT_STREQ(G_inputs[0].label, "GEAR");
    EXPECT_EQ(std::string(G_inputs[1].label), std::string(31, 'L'));  // always terminated
    EXPECT_EQ(G_inputs[2].timeout, 75);
    // Port entries are bytes that can hold 0xFF for none. The mask compares the byte without its
    // sign.
    EXPECT_EQ(G_Nav.srcPort[1] & 0xFF, 3);
    // NET_IP_ADR is a second name for reading only. It lands in ownUnit, the field that is written
    // as NET_IP_ADR_LOCAL.
    EXPECT_EQ(G_netAddr.ownUnit, 178);
    EXPECT_EQ(G_logInterval, 0) << "LOG_ENABLE 0 is logging off";
    // The main battery limits are fixed whatever the file says.
    const INST_LIMITS& bat = G_instLimits[BATVOLTS];
    // The file asked for MAX 999 and YELLOW_LOW 5. Neither survives, because the fixed set from
    // MIN 67 up to RED_HIGH 90 replaces what was read for BATVOLTS.
    EXPECT_EQ(bat.MAX, 90);
    EXPECT_EQ(bat.RED_HIGH, 90);
    EXPECT_EQ(bat.YELLOW_HIGH, 78);
    EXPECT_EQ(bat.YELLOW_LOW, 70);
    EXPECT_EQ(bat.RED_LOW, 68);
    EXPECT_EQ(bat.MIN, 67);
    EXPECT_EQ(bat.ENABLE, 1);
    EXPECT_EQ(bat.AUDIO, 1);
    EXPECT_EQ(bat.SHIFT_ADJ, 0);
    EXPECT_EQ(G_AhrsStatus.aidingOn, 1);

    // BARO_UNITS can only set the millibar bit; a file without LOG_ENABLE
    // keeps the interval.
    G_logInterval = 7;
    // This replaces the whole file, but the millibar bit is still set from the load before, and IN
    // must not clear it.
    System("BARO_UNITS, IN\nINPUT_1, GEAR\n");
    ApplySystemConfig();
    EXPECT_EQ(G_instLimits[ALTITUDE].UNITS & 2, 2);
    EXPECT_EQ(G_logInterval, 7);
    // The written file names the label only as INPUT_LABEL_n.
    WriteSystemCfg();
    // INPUT_1 was the key that was read, so the label has moved to its new key name after one load
    // and one write.
    EXPECT_NE(File("cfg/SYSTEM.QXD").find("INPUT_LABEL_1, GEAR\n"), std::string::npos);

    System("LOG_ENABLE, -5\n");
    ApplySystemConfig();
    EXPECT_EQ(G_logInterval, 0) << "a negative interval is logging off";
}

// A failed load must not stop the start-up: the error is logged, settings outside the input block
// stay, and the network part of ApplySystemConfig still runs.
TEST_F(SysCfgTest, MissingFileKeepsTheSettingsAndStillOpensTheSockets) {
    G_NVRam.systemType = 2;
    G_AhrsModel = 1;
    G_instLimits[VOLTS].MAX = 150;
    G_inputs[0].usage = INPUT_GEAR;
    ApplySystemConfig();
    EXPECT_NE(Log().find("ERROR: TFS LOAD ERROR: ./cfg/SYSTEM.QXD\n"), std::string::npos);
    EXPECT_EQ(+G_NVRam.systemType, 2);
    EXPECT_EQ(G_AhrsModel, 1);
    EXPECT_EQ(G_instLimits[VOLTS].MAX, 150);
    EXPECT_EQ(G_inputs[0].usage, INPUT_NONE);  // the input block is cleared
    EXPECT_NE(Log().find("NET: Open Sockets... 50000 50001 50002 50003 50004 50005 50006 50007 50008 "
                         "50009 50010 50011 50010 DONE\n"),
              std::string::npos)
        << Log();
    // The line names the sockets that really opened.
    for (int32_t id = 0; id < MODULE_COUNT; ++id) {
        // The log text alone does not prove that a socket exists, so the file slot of every module
        // is looked at too.
        EXPECT_TRUE(FileIsOpen(G_modules[id].sockSlot)) << id;
        // The port in use is the one PlatformPort makes from the configured number, whereas the
        // log line shows the configured number.
        EXPECT_EQ(G_files[G_modules[id].sockSlot].port, PlatformPort(static_cast<uint16_t>(G_modules[id].port))) << id;
    }
}

// Checks how the stored hardware and network modes of a module, together with the system mode,
// turn into its working modes, its state and the decision to open a socket.
TEST_F(SysCfgTest, ModuleRolesFromTheModesAndTheSystemMode) {
    // One module with the modes it was loaded with and those expected afterwards. For MOD_AHRS a
    // wantState of 5 means that the state is not compared.
    struct Case {
        int32_t id;
        uint8_t systemMode;
        int32_t hw, net;                    // as loaded
        int32_t wantHw, wantNet, wantState;  // derived
        bool socket;
    };
    // A module that receives becomes EXTERNAL even if it was stored as INTERNAL. OFFLINE turns the
    // network mode off and opens no socket, except in playback, where the module receives. An
    // unknown hardware mode such as 7 counts as INTERNAL. States seen here are 0 for internal, 1
    // for external and sending, 2 for receiving and -1 for offline.
    const Case cases[] = {
        {MOD_AIR, 0, OFFLINE, NET_TXD, OFFLINE, NET_OFF, -1, false},
        {MOD_AIR, 0, EXTERNAL, NET_RCV, EXTERNAL, NET_RCV, 2, true},
        {MOD_AIR, 0, EXTERNAL, NET_TXD, EXTERNAL, NET_TXD, 1, true},
        {MOD_AIR, 0, INTERNAL, NET_RCV, EXTERNAL, NET_RCV, 2, true},
        {MOD_ENG, 0, INTERNAL, NET_TXD, INTERNAL, NET_TXD, 0, true},
        {MOD_ENG, 0, 7, NET_OFF, INTERNAL, NET_OFF, 0, true},
        {MOD_ENG, SYSMODE_PLAYBACK, OFFLINE, NET_OFF, OFFLINE, NET_RCV, 2, true},
        {MOD_AHRS, 0, INTERNAL, NET_RCV, EXTERNAL, NET_RCV, 2, true},
        {MOD_AHRS, 0, INTERNAL, NET_TXD, INTERNAL, NET_TXD, 0, true},
        {MOD_AHRS, 0, OFFLINE, NET_TXD, OFFLINE, NET_OFF, 5, false},
        {MOD_AHRS, 0, EXTERNAL, NET_TXD, EXTERNAL, NET_TXD, 5, true},
        {MOD_AHRS, SYSMODE_PLAYBACK, INTERNAL, NET_TXD, INTERNAL, NET_RCV, 5, true},
    };
    for (const Case& c : cases) {
        // Loading changes the modes in place, so without this copy a case would start from the
        // derived modes of the one before.
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
        G_NVRam.systemMode = c.systemMode;
        MODULE_CFG& m = G_modules[c.id];
        m.hwMode = c.hw;
        m.netMode = c.net;
        m.netState = 5;
        // Cleared so that the check for 1 below shows that the call sets it, for offline modules
        // as well.
        m.present = 0;
        // The log keeps growing through the cases. Its length before the call marks where the text
        // of this case begins.
        const std::string before = Log();
        // No SYSTEM.QXD was written in this test, so the load finds no file and leaves the modes
        // set above as they are.
        ApplySystemConfig();
        const std::string added = Log().substr(before.size());
        // The blanks on both sides match the port as a whole number in the list of opened sockets.
        const std::string portText = std::string(" ").append(std::to_string(m.port)).append(" ");
        EXPECT_EQ(m.hwMode, c.wantHw) << c.id << "/" << c.hw << "/" << c.net;
        EXPECT_EQ(m.netMode, c.wantNet) << c.id << "/" << c.hw << "/" << c.net;
        if (c.id != MOD_AHRS || c.wantState != 5) { EXPECT_EQ(m.netState, c.wantState) << c.id << "/" << c.hw; }
        EXPECT_EQ(m.present, 1);
        EXPECT_EQ(added.find(portText) != std::string::npos, c.socket) << c.id << "/" << c.hw << ": " << added;
    }
}

// Serial entry 0 gets its function from the attitude model, but only when EFIS_INSTALLED is 1 and
// the module does not receive its data from the network. Otherwise the function is 0 and the model
// is still kept.
TEST_F(SysCfgTest, AhrsPortFollowsTheModuleAndTheModel) {
    struct Case {
        int32_t efis, netMode, model;
        int32_t wantKind, wantModel;
    };
    // Models 1, 2, 4 and 5 have functions of their own: 28, 1, 32 and 35. Model 0 gives 36, and
    // the unknown models 3 and 9 are turned into model 0 and also give 36.
    const Case cases[] = {
        {1, 0, 0, 36, 0}, {1, 0, 1, 28, 1}, {1, 0, 2, 1, 2},  {1, 0, 3, 36, 0}, {1, 0, 4, 32, 4},
        {1, 0, 5, 35, 5}, {1, 0, 9, 36, 0}, {1, 2, 1, 0, 1},  {0, 0, 1, 0, 1},  {2, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        System("EFIS_INSTALLED, " + std::to_string(c.efis) + "\nNET_AHRS_MODE, " + std::to_string(c.netMode) +
               "\nAHRS_TYPE, " + std::to_string(c.model) + "\n");
        // Neither 99 nor -1 is an expected result, so a value that the call leaves untouched shows
        // up as a failure.
        G_Serial[0].func = 99;
        G_Ahrs.kind = -1;
        ApplySystemConfig();
        EXPECT_EQ(G_Serial[0].func, c.wantKind) << c.efis << "/" << c.netMode << "/" << c.model;
        EXPECT_EQ(G_AhrsModel, c.wantModel) << c.efis << "/" << c.netMode << "/" << c.model;
        // The kind is compared with the number from the file, not with the corrected model: for 9
        // the kind is 9 while G_AhrsModel is 0.
        if (c.wantKind != 0) { EXPECT_EQ(+G_Ahrs.kind, c.model); }
    }
    // EFIS_INSTALLED 1 with NET_AHRS_MODE 2: the attitude comes from the link.
    System("EFIS_INSTALLED, 1\nNET_AHRS_MODE, 2\n");
    ApplySystemConfig();
    // INTERNAL hardware with a receiving network mode becomes EXTERNAL, as in the role table, and
    // the serial entry is released.
    EXPECT_EQ(G_modules[MOD_AHRS].hwMode, EXTERNAL);
    EXPECT_EQ(G_modules[MOD_AHRS].netState, 2);
    EXPECT_EQ(G_Serial[0].func, 0);
}

TEST_F(SysCfgTest, SerialPortOneGpsKindFollowsItsSpeed) {
    struct Case {
        int32_t baud, func, want;
    };
    // Speed 6 turns the kinds 14 and 19 into 2, and speed 5 turns 2 into 19 but leaves 14. With
    // speed 4 the kind 2 stays as given.
    for (Case c : {Case{6, 14, 2}, Case{6, 19, 2}, Case{5, 2, 19}, Case{5, 14, 14}, Case{4, 2, 2}, Case{6, 2, 2}}) {
        System("SERIAL1_BAUD, " + std::to_string(c.baud) + "\nSERIAL1_FUNC, " + std::to_string(c.func) + "\n");
        ApplySystemConfig();
        EXPECT_EQ(G_Serial[1].func, c.want) << c.baud << "/" << c.func;
    }
}

// First turns curves in memory into key and value texts, then reads a calibration file back into
// the same curves.
TEST_F(SysCfgTest, CalibrationKeysStageAndApply) {
    INST_CAL& bat = G_instCal[BATVOLTS];
    bat.NUM_CAL_PTS = 30;  // more than a curve holds
    // Only kCalMaxPoints entries are filled, because the array ends there even though the count
    // above claims 30.
    for (int i = 0; i < kCalMaxPoints; ++i) bat.points[i] = {100 + i, 1000 + i};
    G_instCal[VOLTS].NUM_CAL_PTS = 1;
    G_instCal[VOLTS].TEMP_CAL_AD_VALUE = 512;
    G_instCal[VOLTS].HI_TEMP_SLOPE = 3;
    G_instCal[VOLTS].LOW_TEMP_SLOPE = -4;
    G_instCal[VOLTS].points[0] = {140, 2048};
    int n = StageCalKeys(CFG_SET_SYSTEM);
    // BATVOLTS gives its count and 24 pairs, 49 keys. VOLTS gives its count, three temperature
    // values and one pair, 6 keys. BACKVOLTS gives only its count, so 56 in total; temperature
    // values that are zero get no key.
    EXPECT_EQ(n, (1 + 48) + (4 + 2) + 1);
    EXPECT_STREQ(G_cfgKeys[0], "BATVOLTS.NUM_CAL_PTS");
    // The text is staged with the count as it was found, 30, while the field itself is 24 after
    // the call.
    EXPECT_STREQ(G_cfgValues[0], "30");
    // Pairs follow the count, so the display value of point n is at 1 + 2 * (n - 1): for point 24
    // that is 47, with its AD value at 48. The VOLTS keys begin at 49.
    EXPECT_STREQ(G_cfgKeys[47], "BATVOLTS.DISPLAY_VALUE_24");
    EXPECT_STREQ(G_cfgKeys[48], "BATVOLTS.AD_VALUE_24");
    EXPECT_STREQ(G_cfgKeys[50], "VOLTS.TEMP_CAL_AD_VALUE");
    EXPECT_STREQ(G_cfgKeys[54], "VOLTS.AD_VALUE_1");
    EXPECT_STREQ(G_cfgKeys[55], "BACKVOLTS.NUM_CAL_PTS");
    EXPECT_EQ(bat.NUM_CAL_PTS, 24);
    // An unknown set number stages nothing and returns 0.
    EXPECT_EQ(StageCalKeys(7), 0);

    // Applying: exact keys only; points not given keep their values.
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXC"),
                          "VOLTS.NUM_CAL_PTS, 2\n"
                          "VOLTS.DISPLAY_VALUE_2, 160\n"
                          "VOLTS.AD_VALUE_2, 3000\n"
                          "VOLTS.DISPLAY_VALUE_03, 1\n"
                          "volts.AD_VALUE_1, 1\n"
                          "BACKVOLTS.LOW_TEMP_SLOPE, 9\n"));
    LoadSystemCal();
    EXPECT_EQ(G_instCal[VOLTS].NUM_CAL_PTS, 2);
    // Still the value from memory, because the file names AD_VALUE_1 only with volts in lower
    // case, which does not match.
    EXPECT_EQ(G_instCal[VOLTS].points[0].AD_VALUE, 2048);
    EXPECT_EQ(G_instCal[VOLTS].points[1].DISPLAY_VALUE, 160);
    EXPECT_EQ(G_instCal[VOLTS].points[1].AD_VALUE, 3000);
    // DISPLAY_VALUE_03 is not taken for DISPLAY_VALUE_3, so the third point stays zero.
    EXPECT_EQ(G_instCal[VOLTS].points[2].DISPLAY_VALUE, 0);
    EXPECT_EQ(G_instCal[BACKVOLTS].LOW_TEMP_SLOPE, 9);
}

// Starts with battery curves still in AIRDATA.QXC and no SYSTEM.QXC. The load has to use the old
// curves, move them to the new file and leave the air data curves behind.
TEST_F(SysCfgTest, MissingSystemCalIsRecreatedAndOldAirdataCurvesMove) {
    ASSERT_TRUE(WriteFile(root_.Path("cfg/AIRDATA.QXC"),
                          "OAT.NUM_CAL_PTS, 1\nOAT.DISPLAY_VALUE_1, 320\nOAT.AD_VALUE_1, 100\n"
                          "BATVOLTS.NUM_CAL_PTS, 1\nBATVOLTS.DISPLAY_VALUE_1, 120\nBATVOLTS.AD_VALUE_1, 900\n"));
    LoadSystemCal();
    const std::string log = Log();
    EXPECT_NE(log.find("SYSTEM.QXC not present...Creating\n"), std::string::npos);
    EXPECT_NE(log.find("Rewriting AIRDATA.QXC & SYSTEM.QXC\n"), std::string::npos);
    // Both curves are usable after this first load, before anything is read from the rewritten
    // files.
    EXPECT_EQ(G_instCal[BATVOLTS].points[0].AD_VALUE, 900);
    EXPECT_EQ(G_instCal[OAT].points[0].DISPLAY_VALUE, 320);
    const std::string airdata = File("cfg/AIRDATA.QXC");
    EXPECT_EQ(airdata.find("BATVOLTS"), std::string::npos) << airdata;
    EXPECT_NE(airdata.find("OAT.AD_VALUE_1, 100\n"), std::string::npos) << airdata;
    const std::string system = File("cfg/SYSTEM.QXC");
    // A curve of fewer than two points is kept as the identity, with two points.
    EXPECT_NE(system.find("BATVOLTS.NUM_CAL_PTS, 2\nBATVOLTS.DISPLAY_VALUE_1, 120\nBATVOLTS.AD_VALUE_1, 900\n"),
              std::string::npos)
        << system;
    // The leading line break keeps the match from being found inside BATVOLTS or BACKVOLTS. VOLTS
    // was in no file and is still written with two points.
    EXPECT_NE(system.find("\nVOLTS.NUM_CAL_PTS, 2\n"), std::string::npos);
    // The next start reads it.
    std::memset(G_instCal, 0, sizeof(INST_CAL) * INST_COUNT);
    // The curves in memory were zeroed just above, so the 120 below must come from the files that
    // the first load wrote.
    LoadSystemCal();
    EXPECT_EQ(G_instCal[BATVOLTS].points[0].DISPLAY_VALUE, 120);
}

}  // namespace
