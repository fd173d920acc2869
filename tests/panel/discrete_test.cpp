// Discrete inputs: the state byte with its logic sense and debounce, the
// push-button inputs, the on-time counters and the labels.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/dispatch.h"
#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "tests/support/test_support.h"
#include "panel/buttons.h"
#include "panel/discrete.h"

using testsupport::ReadFile;
using testsupport::TempRoot;

namespace {

// Device byte with the pins of inputs 1..3 (1 = pulled low).
uint8_t Pins(bool in1, bool in2, bool in3) {
    uint8_t b = 0xE0;
    if (in1) b &= ~0x20;
    if (in2) b &= ~0x40;
    if (in3) b &= ~0x80;
    return b;
}

class Discrete : public ::testing::Test {
protected:
    TempRoot root;
    void SetUp() override {
        InitSysLog();
        ClearInputBlock();
        G_keyEvent = 0;
        InitInputs();  // no device here: only the labels and the debounce state
    }
    // The device reports its state on every read: two reads of the same byte.
    void Read(uint8_t b, int times = 2) {
        for (int i = 0; i < times; ++i) InputsRx(&b, 1);
    }
};

}  // namespace

TEST_F(Discrete, LogicSenseNormOpenAndNormClosed) {
    struct Case {
        int logic1, logic2, logic3;
        uint8_t byte;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0, Pins(false, false, false), 0},
        {0, 0, 0, Pins(true, false, false), 1},
        {0, 0, 0, Pins(false, false, true), 4},
        {1, 0, 0, Pins(false, false, false), 1},  // Norm Closed: on while the pin is high
        {1, 1, 1, Pins(true, true, true), 0},
        {0, 1, 0, Pins(true, false, true), 7},
        {5, 0, 0, Pins(true, false, false), 1},   // any other logic value acts as 0
    };
    for (const Case& c : cases) {
        G_inputs[0].logic = c.logic1;
        G_inputs[1].logic = c.logic2;
        G_inputs[2].logic = c.logic3;
        Read(c.byte);
        EXPECT_EQ(G_inputBits, c.expected) << int(c.byte);
        EXPECT_EQ(G_inputState, c.byte);
    }
}

TEST_F(Discrete, AOneReadGlitchDoesNotChangeTheBits) {
    Read(Pins(false, false, false));
    Read(Pins(true, false, false), 1);
    EXPECT_EQ(G_inputBits, 0);
    Read(Pins(false, false, false), 1);
    EXPECT_EQ(G_inputBits, 0);
    Read(Pins(false, true, false), 1);
    Read(Pins(false, true, false), 1);
    EXPECT_EQ(G_inputBits, 2);  // two reads in a row
}

TEST_F(Discrete, AReadOfZeroBytesIsIgnored) {
    Read(Pins(true, false, false));
    uint8_t b = Pins(false, false, false);
    InputsRx(&b, 0);
    InputsRx(&b, 0);
    EXPECT_EQ(G_inputBits, 1);
}

TEST_F(Discrete, PushButtonInputsActOnReleaseWithoutOverwriting) {
    G_inputs[1].usage = INPUT_BUTTON_1;
    G_inputs[2].usage = INPUT_BUTTON_5;
    Read(Pins(false, true, false));
    EXPECT_EQ(G_keyEvent, 0);  // not when it goes on
    Read(Pins(false, false, false));
    EXPECT_EQ(G_keyEvent, 1);
    G_keyEvent = 0;
    Read(Pins(false, false, true));
    G_keyEvent = 4;  // an event still pending
    Read(Pins(false, false, false));
    EXPECT_EQ(G_keyEvent, 4);
    G_keyEvent = 0;
    Read(Pins(false, false, true));
    Read(Pins(false, false, false));
    EXPECT_EQ(G_keyEvent, 5);
}

TEST_F(Discrete, OnTimeCounters) {
    G_inputs[0].usage = INPUT_GENERIC;  // timeout 0: never counts
    G_inputs[1].usage = INPUT_GENERIC;
    G_inputs[1].timeout = 30;
    G_inputs[2].usage = INPUT_TANK_TRANSFER;
    G_inputs[2].timeout = 60;
    Read(Pins(true, true, true));
    for (int i = 0; i < 40; ++i) UpdateInputTimers();
    EXPECT_EQ(G_inputs[0].onTime, 0);
    EXPECT_EQ(G_inputs[1].onTime, 40);
    EXPECT_EQ(G_inputs[2].onTime, 40);
    Read(Pins(false, false, false));
    UpdateInputTimers();
    EXPECT_EQ(G_inputs[1].onTime, 0);   // drops when off
    EXPECT_EQ(G_inputs[2].onTime, 40);  // a fuel transfer keeps its count
    Read(Pins(false, false, true));
    for (int i = 0; i < 30; ++i) UpdateInputTimers();
    EXPECT_EQ(G_inputs[2].onTime, 70);  // shown as 1:10
}

TEST_F(Discrete, LabelsPreparedAtStart) {
    ClearInputBlock();
    G_inputs[0].usage = INPUT_TANK_TRANSFER;
    snprintf(G_inputs[0].label, sizeof G_inputs[0].label, "%s", "whatever");
    G_inputs[1].usage = INPUT_GENERIC;
    snprintf(G_inputs[1].label, sizeof G_inputs[1].label, "%s", " ");
    G_inputs[2].usage = 9;
    snprintf(G_inputs[2].label, sizeof G_inputs[2].label, "%s", "GEAR DN");
    InitInputs();
    EXPECT_STREQ(G_inputs[0].label, "TANK3 XFR");
    EXPECT_STREQ(G_inputs[1].label, "INPUT-2");
    EXPECT_EQ(G_inputs[2].usage, INPUT_NONE);
    EXPECT_STREQ(G_inputs[2].label, "GEAR DN");
    G_inputs[2].usage = INPUT_TANK_TRANSFER;
    InitInputs();
    EXPECT_STREQ(G_inputs[2].label, "FUEL XFR");
    const std::string log = ReadFile(root.Path("logs/SYSLOG.QLS"));
    EXPECT_NE(log.find("INFO: INPUT1: use:2, Label:TANK3 XFR\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: INPUT1: use:1, Label:INPUT-2\n"), std::string::npos);
    EXPECT_EQ(log.find("Inputs Initialized"), std::string::npos);  // no device: no line
}

// A device that has sent nothing yet when the inputs start: its slot stays
// with the dispatcher, and the first byte it sends is taken.
TEST_F(Discrete, DeviceSilentAtStartIsReadLater) {
    ASSERT_EQ(mkdir(root.Path("/dev").c_str(), 0755), 0);
    const std::string node = root.Path("/dev/qx4_duartio");
    ASSERT_EQ(mkfifo(node.c_str(), 0600), 0);
    TickUseManualClock(1000000);
    G_inputState = 0;
    InitInputs();
    ASSERT_TRUE(FileIsOpen(kSlotDiscretes));
    EXPECT_NE(ReadFile(root.Path("logs/SYSLOG.QLS")).find("INFO: Inputs Initialized, State:00\n"), std::string::npos);
    const int writer = open(node.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const uint8_t b = Pins(false, true, false);
    // One byte per dispatch, as the device sends them; the debounce wants two.
    for (int i = 0; i < 10 && G_inputBits != 2; ++i) {
        ASSERT_EQ(write(writer, &b, 1), 1);
        QXS_fileDispatch();
        TickAdvanceManual(3277);  // the dispatcher's re-arm interval
    }
    EXPECT_EQ(G_inputState, b);
    EXPECT_EQ(G_inputBits, 2);
    close(writer);
    FileClose(kSlotDiscretes);
}

TEST_F(Discrete, ClearingTheBlockClearsBitsAndCounters) {
    G_inputs[0].timeout = 5;
    Read(Pins(true, false, false));
    UpdateInputTimers();
    ClearInputBlock();
    EXPECT_EQ(G_inputBits, 0);
    EXPECT_EQ(G_inputs[0].onTime, 0);
    EXPECT_EQ(G_inputs[0].timeout, 0);
}
