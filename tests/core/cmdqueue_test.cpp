// Command queue against the fake command runner on loopback.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/cmdqueue.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"

using testsupport::FakeCommandRunner;
using testsupport::WaitReadable;

namespace {
// A child process that lives until it is killed: a command the runner started.
struct Child {
    pid_t pid;
    Child() {
        // The child must stay in its loop and never return into the test code; pause comes back
        // after a handled signal, hence the loop. A failed fork leaves -1, which End ignores.
        pid = fork();
        if (pid == 0) {
            for (;;) pause();
        }
    }
    void End() {
        // The guard makes a second End, such as the destructor's, do nothing. It also matters
        // because kill with -1 would signal every process the user may signal.
        if (pid > 0) {
            kill(pid, SIGKILL);
            // Without the wait the killed child would stay as a zombie and keep its /proc entry,
            // so it would still look alive.
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~Child() { End(); }
};

// A pid that certainly names no process any more.
pid_t GonePid() {
    Child c;
    // The number is copied first because End overwrites it with -1.
    pid_t p = c.pid;
    c.End();
    return p;
}

// The result is 1 when the line went out, 0 when it could not go out now and -1 when it was
// refused.
int Exec(const std::string& cmd, int queued) { return ExecRun(cmd.c_str(), static_cast<int>(cmd.size()), queued); }

std::string Queued(const std::string& cmd) { return "QXEXEC " + std::to_string(getpid()) + " /bin/nice nice " + cmd; }
std::string Immediate(const std::string& cmd) { return "QXEXEC " + std::to_string(getpid()) + " " + cmd; }
}  // namespace

// Runs the queue in the test's own process against a fake runner that each test scripts. A test
// sets the next answer first, then sends, then waits for the runner to receive the line, and only
// then reads replies or checks state; another order would race with the socket.
class CmdQueueTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        ExecQueueInit();
    }
    void TearDown() override {
        runner_.Stop();
        // The environment belongs to the whole process, so a value left here would reach later
        // tests.
        unsetenv("COCKPIT_PORT_OFFSET");
        FilesTest::TearDown();
    }
    // Lets the dispatcher hand the runner's replies to the queue.
    void ReadReplies() {
        // Replies can arrive in several pieces, so one dispatch may not be enough. The loop ends
        // when the slot closes, when nothing more arrives, or after 20 passes.
        for (int pass = 0; pass < 20 && FileIsOpen(kSlotExec); ++pass) {
            if (!WaitReadable(FileGetFd(kSlotExec), 2000)) break;
            DispatchDue();
        }
    }
    FakeCommandRunner runner_;
};

TEST_F(CmdQueueTest, QueuedCommandsWaitForThePreviousProcessToEnd) {
    Child first;
    runner_.AnswerPid(first.pid);
    EXPECT_EQ(Exec("aplay /home/root/sounds/BEEP.QSW", 1), 1);  // sent at once
    EXPECT_EQ(Exec("aplay /home/root/sounds/RPM.QSW", 1), 0);   // waits
    ASSERT_TRUE(runner_.WaitForLines(1, 30000));
    EXPECT_EQ(runner_.Lines()[0], Queued("aplay /home/root/sounds/BEEP.QSW"));
    ReadReplies();
    EXPECT_EQ(FileIsOpen(kSlotExec), 0);  // closed by the runner's EXIT

    // Every 200 ms step while the process lives sends nothing, however long.
    for (int step = 0; step < 10; ++step) {
        // 200 ms at 32768 ticks a second is 6553.6, rounded up to 6554.
        TickAdvanceManual(6554);
        EXPECT_EQ(ExecIsRunning(), 1);
        EXPECT_EQ(ExecSendNext(), 0);
    }
    EXPECT_EQ(runner_.Lines().size(), 1u);
    first.End();
    // The answer has to be set before the next send, since the runner may reply as soon as the
    // line arrives.
    runner_.AnswerPid(GonePid());
    EXPECT_EQ(ExecSendNext(), 1);
    ASSERT_TRUE(runner_.WaitForLines(2, 30000));
    EXPECT_EQ(runner_.Lines()[1], Queued("aplay /home/root/sounds/RPM.QSW"));
    EXPECT_EQ(ExecQueueEmpty(), 1);
    ReadReplies();
    EXPECT_EQ(ExecIsRunning(), 0);  // that pid has no /proc entry
}

TEST_F(CmdQueueTest, ImmediateCommandsDoNotWait) {
    Child sound;
    runner_.AnswerPid(sound.pid);
    EXPECT_EQ(Exec("aplay a.QSW", 1), 1);
    ASSERT_TRUE(runner_.WaitForLines(1, 30000));
    ReadReplies();
    EXPECT_EQ(ExecIsRunning(), 1);
    // The immediate command goes out although the sound's process is alive, and without the nice
    // prefix that queued lines get.
    EXPECT_EQ(Exec("amixer sset Master 80%", 0), 1);
    ASSERT_TRUE(runner_.WaitForLines(2, 30000));
    EXPECT_EQ(runner_.Lines()[1], Immediate("amixer sset Master 80%"));
    // The queue still waits for its own process.
    EXPECT_EQ(ExecIsRunning(), 1);
    EXPECT_EQ(Exec("aplay b.QSW", 1), 0);
    sound.End();
    EXPECT_EQ(ExecSendNext(), 1);
}

TEST_F(CmdQueueTest, AnErrorReplyIsLoggedWholeAndTheQueueGoesOn) {
    runner_.AnswerError("cannot run aplay");
    EXPECT_EQ(Exec("aplay a.QSW", 1), 1);
    EXPECT_EQ(Exec("aplay b.QSW", 1), 0);
    ASSERT_TRUE(runner_.WaitForLines(1, 30000));
    ASSERT_TRUE(WaitReadable(FileGetFd(kSlotExec), 2000));
    DispatchDue();
    EXPECT_NE(Log().find("ERROR: QXEXEC ERROR cannot run aplay\n"), std::string::npos) << Log();
    // An error leaves no process to wait for, so the second line can go at once.
    EXPECT_EQ(ExecIsRunning(), 0);
    EXPECT_EQ(ExecSendNext(), 1);
    ASSERT_TRUE(runner_.WaitForLines(2, 30000));
    EXPECT_EQ(runner_.Lines()[1], Queued("aplay b.QSW"));
}

TEST_F(CmdQueueTest, ARunnerThatNeverAnswersHoldsTheQueueOnlyForABoundedTime) {
    runner_.StaySilent();
    EXPECT_EQ(Exec("aplay a.QSW", 1), 1);
    EXPECT_EQ(Exec("aplay b.QSW", 1), 0);
    ASSERT_TRUE(runner_.WaitForLines(1, 30000));
    // The limit itself still counts as waiting; only one tick beyond it gives up, logs the warning
    // and sends the next line.
    TickAdvanceManual(kExecAnswerTicks);
    EXPECT_EQ(ExecSendNext(), 0);
    EXPECT_EQ(Log().find("no answer"), std::string::npos);
    TickAdvanceManual(1);
    EXPECT_EQ(ExecSendNext(), 1);
    EXPECT_NE(Log().find("WARNING: Exec no answer from the command runner, going on\n"), std::string::npos);
    ASSERT_TRUE(runner_.WaitForLines(2, 30000));
    EXPECT_EQ(runner_.Lines()[1], Queued("aplay b.QSW"));
}

TEST_F(CmdQueueTest, RepliesOtherThanTheKeywordsChangeNothing) {
    // The fake runner stays silent so that only the replies fed in by hand can change the state.
    // The near misses are a longer keyword, a longer prefix, no prefix, no number and a number
    // with letters after it.
    runner_.StaySilent();
    EXPECT_EQ(Exec("aplay a.QSW", 1), 1);
    const std::string pid = std::to_string(GonePid());
    for (const std::string& reply : std::vector<std::string>{"QXEXEC PIDX " + pid, "QXEXECX PID " + pid, "PID " + pid, "QXEXEC PID", "QXEXEC PID 12ab",
                              std::string("")}) {
        ExecParseReply(reinterpret_cast<const uint8_t*>(reply.data()), static_cast<int>(reply.size()));
        EXPECT_EQ(ExecIsRunning(), 1) << reply;
    }
    // Two replies in one chunk are both read.
    std::string both = "QXEXEC PID " + pid + "\r\nQXEXEC EXIT\n";
    ExecParseReply(reinterpret_cast<const uint8_t*>(both.data()), static_cast<int>(both.size()));
    EXPECT_EQ(FileIsOpen(kSlotExec), 0);
    EXPECT_EQ(ExecIsRunning(), 0);
}

TEST_F(CmdQueueTest, WithoutARunnerLinesWaitAndTheQueueHolds29) {
    runner_.Stop();  // connections are refused from now on
    // The queue takes one line fewer than kExecQueueLines; the next one is refused with -1 and a
    // warning.
    for (int i = 0; i < kExecQueueLines - 1; ++i) EXPECT_EQ(Exec("aplay x.QSW", 1), 0) << i;
    EXPECT_EQ(ExecQueueFull(), 1);
    EXPECT_EQ(Exec("aplay y.QSW", 1), -1);
    EXPECT_NE(Log().find("WARNING: Exec Queue Full\n"), std::string::npos);
    // An immediate command that can't be sent is logged and not queued, while the failed
    // ExecSendNext below leaves the queued lines in place.
    EXPECT_EQ(Exec("amixer", 0), 0);
    EXPECT_NE(Log().find("WARNING: Unable to run " + Immediate("amixer") + "\n"), std::string::npos);
    EXPECT_EQ(ExecSendNext(), 0);
    EXPECT_EQ(ExecQueueEmpty(), 0);
}

TEST_F(CmdQueueTest, LongCommandsAreCutAndBadArgumentsRefused) {
    std::string cmd(200, 'c');
    EXPECT_EQ(Exec(cmd, 0), 1);
    // The cut line arrives without a line end, so the test waits for bytes and not for lines. The
    // limit of 127 covers the prefix too: with a four-digit pid the prefix takes 12 bytes and 115
    // of the 200 letters remain.
    ASSERT_TRUE(runner_.WaitForBytes(127, 30000));
    std::string got = runner_.Received();
    EXPECT_EQ(got.size(), 127u);
    EXPECT_EQ(got, Immediate(cmd).substr(0, 127));
    EXPECT_EQ(ExecRun(nullptr, 5, 1), -1);
    EXPECT_EQ(ExecRun("x", 0, 1), -1);
    EXPECT_EQ(ExecRun("x", -2, 0), -1);
    EXPECT_EQ(ExecQueueEmpty(), 1);
}
