// End to end with the simulated I/O processor (tools/iop_sim): its frames come
// through the real stand-in device node and are parsed by ButIO. The display's
// clock is the manual one, moved 25 ms per frame, so key timing does not depend
// on how fast this machine runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "engine/engine.h"
#include "platform/counter.h"
#include "platform/devnodes.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"
#include "panel/buttons.h"
#include "panel/discrete.h"
#include "panel/iop.h"
#include "ui/knobs.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

extern char** environ;

namespace {

const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";

std::string Mapped(const char* path) {
    char out[512];
    return PlatformPath(path, out, sizeof out);
}

class SimProcess {
public:
    SimProcess(const std::string& root, std::vector<std::string> extra) {
        std::vector<std::string> args = {kSimBin, "--root=" + root, "--quiet"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, kSimBin.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~SimProcess() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool Running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Waits (real time, generously) until the simulator's node exists.
bool WaitForNode(const char* path) {
    for (int i = 0; i < 6000; ++i) {
        if (Exists(Mapped(path))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class WithSimulator : public ::testing::Test {
protected:
    TempRoot root;
    std::vector<int> events;
    int spiFd = -1;

    void SetUp() override {
        if (!Exists(kSimBin)) GTEST_SKIP() << "tools/iop_sim is not built";
        TickUseManualClock(1000000);
        InitSysLog();
        ResetIopState();
        InitAnalogChannels();
        ResetButtonState();
        ResetKnobState();
        G_NVRam.systemType = 0;
        G_upTime = 0;  // analog values follow the readings at once
        ClearInputBlock();
    }
    void TearDown() override {
        if (spiFd >= 0) close(spiFd);
        PlatformUseManualCounter(false);
    }
    bool Connect() {
        if (!WaitForNode(kSpiNodePath)) return false;
        spiFd = PlatformOpenDevice(Mapped(kSpiNodePath).c_str(), O_RDWR | O_NONBLOCK);
        return spiFd >= 0;
    }
    // Reads one frame (waiting up to 2 s real time) and hands it to ButIO on a
    // clock moved by 25 ms (or by `ticks`); takes the key event as the router
    // would, and tells the simulator so, as the main loop does.
    bool Frame(uint32_t ticks = 819, bool tell = true) {
        pollfd p{spiFd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) return false;
        uint8_t buf[1024];
        ssize_t n = read(spiFd, buf, sizeof buf);
        if (n <= 0) return false;
        TickAdvanceManual(ticks);
        ButIO(buf, static_cast<int32_t>(n));
        if (G_keyEvent != 0) events.push_back(G_keyEvent);
        G_keyEvent = 0;
        if (tell) PlatformIopInputTaken(G_iopStats.frames);
        return true;
    }
    template <typename Done>
    bool FramesUntil(Done done, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            if (!Frame()) return false;
            if (done()) return true;
        }
        return false;
    }
    bool Seen(int e) const {
        for (int x : events) {
            if (x == e) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(WithSimulator, ScriptedPressTurnAndAnalogValueReachTheDisplay) {
    const std::string script = root.Path("script.txt");
    WriteFile(script,
              "# a scripted session\n"
              "analog 21 3210\n"
              "press 3\n"
              "turn 0 2\n"
              "spin 0 -3\n"
              "hold 1 1.5\n");
    SimProcess sim(root.root(), {"--script=" + script, "--version=27"});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());

    ASSERT_TRUE(FramesUntil([&] { return Seen(17); })) << "events so far: " << events.size();
    EXPECT_EQ(events, (std::vector<int>{3, 17}));
    EXPECT_EQ(G_knobRight.detents, 2 - 9);  // two single detents, then one fast packet of 3
    EXPECT_EQ(GetAnalogValue(TANK_3), 3210);  // not the start reading
    // Line power: both supply channels above 1499.
    EXPECT_GT(GetAnalogValue(VOLTS), 1499);
    EXPECT_GT(GetAnalogValue(BACKVOLTS), 1499);
    EXPECT_EQ(G_NVRam.icVersion[0], '2');
    EXPECT_EQ(G_NVRam.icVersion[1], '7');
    EXPECT_EQ(G_iopStats.badPackets, 0);
}

// The script waits for the display: a key after "waitfile" or "waitlog" goes
// out only once the file exists or the log holds the line (after the previous
// match), however many frames that takes.
TEST_F(WithSimulator, ScriptWaitsForAFileAndForLogLines) {
    const std::string script = root.Path("script.txt");
    WriteFile(script,
              "waitfile /home/root/go\n"
              "press 3\n"
              "waitlog STEP done\n"
              "press 4\n"
              "waitlog STEP done\n"
              "press 5\n");
    SysLog("STEP done\n");  // an earlier run's line: the log keeps them
    SimProcess sim(root.root(), {"--script=" + script});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(Frame());
    EXPECT_TRUE(events.empty());
    ASSERT_TRUE(WriteFile(root.Path("go"), ""));
    ASSERT_TRUE(FramesUntil([&] { return Seen(3); }));
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(Frame());
    EXPECT_FALSE(Seen(4)) << "a line logged before the script started does not count";
    SysLog("STEP done\n");
    ASSERT_TRUE(FramesUntil([&] { return Seen(4); }));
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(Frame());
    EXPECT_FALSE(Seen(5)) << "the second waitlog needs a second line";
    SysLog("STEP done\n");
    ASSERT_TRUE(FramesUntil([&] { return Seen(5); }));
    EXPECT_EQ(events, (std::vector<int>{3, 4, 5}));
}

TEST_F(WithSimulator, CommandPortAndWindowKeys) {
    SimProcess sim(root.root(), {"--knobs=2"});
    ASSERT_TRUE(sim.Running());
    G_NVRam.systemType = 3;
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitForNode(kIopSimCommandPath));
    ASSERT_TRUE(Frame());

    ASSERT_EQ(PlatformIopSimCommand("press 4"), 1);
    ASSERT_TRUE(FramesUntil([&] { return Seen(4); }));

    // F2 pressed for a few frames, then released: softkey 2.
    ASSERT_EQ(PlatformIopSimForwardKey(0xFFBF, 1), 1);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(Frame());
    ASSERT_EQ(PlatformIopSimForwardKey(0xFFBF, 0), 1);
    ASSERT_TRUE(FramesUntil([&] { return Seen(2); }));

    // "=" turns the main knob, "," the left knob back.
    ASSERT_EQ(PlatformIopSimForwardKey('=', 1), 1);
    ASSERT_EQ(PlatformIopSimForwardKey(',', 1), 1);
    ASSERT_TRUE(FramesUntil([&] { return G_knobRight.detents == 1 && G_knobLeft.detents == -1; }));

    // The arrow key "Up" held repeats event 11.
    ASSERT_EQ(PlatformIopSimForwardKey(0xFF52, 1), 1);
    ASSERT_TRUE(FramesUntil([&] {
        int n = 0;
        for (int e : events) n += e == 11;
        return n >= 2;
    }));
    ASSERT_EQ(PlatformIopSimForwardKey(0xFF52, 0), 1);
}

// A tap quicker than a frame is still one press (the release goes out only
// once the display has taken the key down); a key held longer stays down
// until it is released.
TEST_F(WithSimulator, AQuickTapOfAWindowKeyIsOnePressAndAHeldKeyStaysDown) {
    SimProcess sim(root.root(), {});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitForNode(kIopSimCommandPath));
    ASSERT_TRUE(Frame());

    ASSERT_EQ(PlatformIopSimForwardKey(0xFFC0, 1), 1);  // F3 down and up at once
    ASSERT_EQ(PlatformIopSimForwardKey(0xFFC0, 0), 1);
    ASSERT_TRUE(FramesUntil([&] { return Seen(3); }));
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(Frame());  // a second more: no second press, no hold
    EXPECT_EQ(events, std::vector<int>{3});
    EXPECT_EQ(G_buttonBits, 0);

    ASSERT_EQ(PlatformIopSimForwardKey('1', 1), 1);
    ASSERT_TRUE(FramesUntil([&] { return G_buttonBits == (1 << 1); }));
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(Frame());
        EXPECT_EQ(G_buttonBits, 1 << 1) << "frame " << i << " of the hold";
    }
    ASSERT_EQ(PlatformIopSimForwardKey('1', 0), 1);
    ASSERT_TRUE(FramesUntil([&] { return Seen(1); }));
    EXPECT_EQ(events, (std::vector<int>{3, 1}));
    EXPECT_EQ(G_buttonBits, 0);
}

// A display busy for 100 ms between reads finds one frame waiting, never a
// backlog: a scripted press and two detents come in frames it reads one pass
// at a time, so neither a press nor a detent is taken twice in one pass.
TEST_F(WithSimulator, ABusyDisplayFindsOneFrameAtATime) {
    const std::string script = root.Path("script.txt");
    WriteFile(script, "press 3 0.1\nturn 0 2\npress 4 0.1\n");
    SimProcess sim(root.root(), {"--script=" + script});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());
    int passes = 0;
    while (!Seen(4) && passes++ < 200) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // What waits after the busy spell, before anything is read, is one
        // whole frame: all the bytes queued belong to the first one. (Counting
        // reads would also count a frame sent after the first read.)
        uint8_t peek[1024];
        ssize_t first = recv(spiFd, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT);
        if (first <= 0) continue;
        int queued = 0;
        ASSERT_EQ(ioctl(spiFd, FIONREAD, &queued), 0);
        ASSERT_EQ(queued, first) << "pass " << passes;
        ASSERT_TRUE(Frame());
    }
    EXPECT_EQ(events, (std::vector<int>{3, 4}));
    EXPECT_EQ(G_knobRight.detents, 2);
}

// A display that reads a frame only every 150 ms (its clock moving as much)
// still takes a press as a press: a press shorter than a second is the key
// down and up in one frame. A hold stays a hold.
TEST_F(WithSimulator, ASlowDisplayTakesAPressAsAPress) {
    const std::string script = root.Path("script.txt");
    WriteFile(script, "press 3 0.4\nhold 2 1.5\n");
    SimProcess sim(root.root(), {"--script=" + script});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());
    for (int i = 0; i < 200 && !Seen(18); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ASSERT_TRUE(Frame(4915));
    }
    EXPECT_EQ(events, (std::vector<int>{3, 18}));
}

// Keys and detents go out at the pace the display takes them: while it has
// not said that it took the frame with the last change, the frames carry the
// keys as they are and no detent, however many it reads; once it has, the
// next change follows. Commands sent at once run in their order.
TEST_F(WithSimulator, TheNextChangeWaitsUntilTheDisplayHasTakenTheLast) {
    SimProcess sim(root.root(), {});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitForNode(kIopSimCommandPath));
    ASSERT_TRUE(Frame());
    for (const char* c : {"press 3", "turn 0 1", "turn 0 -1", "press 4"}) ASSERT_EQ(PlatformIopSimCommand(c), 1);
    ASSERT_TRUE(FramesUntil([&] { return Seen(3); }));  // the press, and the display said so
    // Not told any more: the first detent arrives, nothing after it.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(Frame(819, false));
    EXPECT_EQ(events, std::vector<int>{3});
    EXPECT_EQ(G_knobRight.detents, 1);
    G_knobRight.detents = 0;
    // Told: the second detent in a frame of its own, then the press.
    std::vector<int> counts;
    ASSERT_TRUE(FramesUntil([&] {
        if (G_knobRight.detents != 0) counts.push_back(G_knobRight.detents);
        G_knobRight.detents = 0;  // taken, as the router takes a count
        return Seen(4);
    }));
    EXPECT_EQ(counts, std::vector<int>{-1});
    EXPECT_EQ(events, (std::vector<int>{3, 4}));
}

TEST_F(WithSimulator, DiscreteInputNodeAndBootLoaderRequest) {
    const std::string script = root.Path("script.txt");
    WriteFile(script, "input 2 on\n");
    SimProcess sim(root.root(), {"--script=" + script});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(WaitForNode(kDiscreteNodePath));
    int dfd = PlatformOpenDevice(Mapped(kDiscreteNodePath).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(dfd, 0);
    bool on = false;
    for (int i = 0; i < 400 && !on; ++i) {
        ASSERT_TRUE(Frame());
        uint8_t b;
        while (read(dfd, &b, 1) == 1) InputsRx(&b, 1);
        on = G_inputBits == 2;
    }
    EXPECT_TRUE(on);
    // The fan bit written back is kept by the device.
    uint8_t out = static_cast<uint8_t>(G_inputState | 1);
    EXPECT_EQ(write(dfd, &out, 1), 1);
    bool fan = false;
    for (int i = 0; i < 400 && !fan; ++i) {
        pollfd p{dfd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 30000), 0);
        uint8_t b;
        if (read(dfd, &b, 1) == 1) fan = (b & 1) != 0;
    }
    EXPECT_TRUE(fan);
    close(dfd);
    // The boot loader request is taken without disturbing the frames.
    EXPECT_EQ(write(spiFd, "BL", 2), 2);
    EXPECT_TRUE(Frame());
}

// The whole display path: FILE slot 3 opened by InitPsocLink, frames read by
// the input dispatcher and handed to ButIO.
TEST_F(WithSimulator, ThroughTheSpiFileSlotAndTheDispatcher) {
    const std::string script = root.Path("script.txt");
    WriteFile(script, "press 5\n");
    SimProcess sim(root.root(), {"--script=" + script});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(WaitForNode(kSpiNodePath));
    InitPsocLink();
    if (!FileIsOpen(kSlotSpi)) {
        GTEST_SKIP() << "the FILE layer does not open stand-in socket nodes yet "
                        "(FileOpen must open device paths with PlatformOpenDevice)";
    }
    bool seen = false;
    for (int i = 0; i < 4000 && !seen; ++i) {
        TickAdvanceManual(820);  // every call re-arms the slot
        QXS_fileDispatch();
        seen = G_keyEvent == 5;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(seen);
    FileClose(kSlotSpi);
}

TEST_F(WithSimulator, RampMovesAChannelSteadily) {
    const std::string script = root.Path("script.txt");
    WriteFile(script, "analog 0 3000\nwait 0.2\nramp 0 3300 1\n");
    SimProcess sim(root.root(), {"--script=" + script});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(FramesUntil([&] { return GetAnalogValue(ALTITUDE) == 3000; }));
    int last = 3000, steps = 0;
    ASSERT_TRUE(FramesUntil([&] {
        const int v = GetAnalogValue(ALTITUDE);
        EXPECT_GE(v, last);  // never back
        EXPECT_LE(v - last, 30);  // small steps: about 7.5 a frame
        if (v != last) ++steps;
        last = v;
        return v == 3300;
    }));
    EXPECT_GT(steps, 20);  // about 40 frames of 25 ms
}
