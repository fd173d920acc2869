// Weather server supervision with a stand-in server program under the
// servers' names: argument vector, pipe, PID line, end, bounded stop; the PID
// line parser and the XM pipe's line handler as tables.
#include "weather/wx_servers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/nvram.h"
#include "core/syslog.h"
#include "core/threads.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "platform/process.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "weather/wxstate.h"

using cockpitrun::Child;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::TempRoot;

namespace {

constexpr int kWaitMs = 60000;

using testsupport::Count;

class WxServers : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(0x10000);
        ResetWxState();
        memset(&G_NVRam, 0, sizeof G_NVRam);
        for (const char* name : {"satwxd.QXE", "uatwxd.QXE"}) {
            const std::string to = root_.home() + "/" + name;
            const std::string copy = "cp '" WX_STUB_SERVER_BIN "' '" + to + "'";
            ASSERT_EQ(system(copy.c_str()), 0);
        }
    }
    void TearDown() override {
        WX_KillXmServer();
        WX_KillFisbServer();
        // The supervisors end once their server has gone and 5 s have passed.
        TickAdvanceManual(6 * 32768);
        for (int i = 0; i < 500 && (IsThreadRunning(THREAD_XMWX_SERV) || IsThreadRunning(THREAD_ADSB_SERV)); ++i)
            usleep(20000);
        EXPECT_FALSE(IsThreadRunning(THREAD_XMWX_SERV));
        EXPECT_FALSE(IsThreadRunning(THREAD_ADSB_SERV));
        for (const char* v : {"WX_STUB_LINE", "WX_STUB_LIFE", "WX_STUB_IGNORE_TERM"}) unsetenv(v);
        PlatformUseManualCounter(false);
    }
    std::string LogPath() const { return root_.Path(kSysLogPath); }
    std::string Log() const { return testsupport::LogText(root_); }
    bool WaitLog(const std::string& text) const { return WaitForText(LogPath(), text, kWaitMs); }

    ProcessTestLock lock_;
    TempRoot root_;
};

TEST_F(WxServers, XmServerAnnouncesItsPidAndItsEndIsNoticed) {
    setenv("WX_STUB_LIFE", "2", 1);
    for (const uint8_t mode : {uint8_t{0}, uint8_t{4}}) {
        G_NVRam.systemMode = mode;
        unlink(root_.Path("/home/root/satwxd.args").c_str());
        const size_t ends = Count(Log(), "INFO: Closing XM Server connection\n");
        const size_t pids = Count(Log(), "INFO: XM Server PID:");
        WX_StartXmServer();
        for (int i = 0; i < 3000 && Count(Log(), "INFO: XM Server PID:") == pids; ++i) usleep(20000);
        ASSERT_EQ(Count(Log(), "INFO: XM Server PID:"), pids + 1) << Log();
        ASSERT_TRUE(WaitForPath(root_.Path("/home/root/satwxd.args"), kWaitMs));
        const std::string args = testsupport::ReadFile(root_.Path("/home/root/satwxd.args"));
        EXPECT_EQ(args, "./satwxd.QXE " + std::to_string(getpid()) + " 0 " + (mode == 4 ? "D" : "N") + "\n");
        EXPECT_EQ(WxServerField(G_Wx.xmRunning).load(), 1);
        const int32_t pid = WxServerField(G_Wx.xmPid).load();
        EXPECT_GT(pid, 0);
        EXPECT_NE(Log().find("INFO: XM Server PID:" + std::to_string(pid) + "\n"), std::string::npos);
        struct stat st {};
        ASSERT_EQ(stat(root_.Path("/home/root/xmfifo").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0666u);

        // Past the 5 s for the PID line; the server ends by itself.
        TickAdvanceManual(6 * 32768);
        for (int i = 0; i < 3000 && Count(Log(), "INFO: Closing XM Server connection\n") == ends; ++i) usleep(20000);
        EXPECT_EQ(Count(Log(), "INFO: Closing XM Server connection\n"), ends + 1) << Log();
        EXPECT_EQ(WxServerField(G_Wx.xmPid).load(), 0);
        for (int i = 0; i < 500 && IsThreadRunning(THREAD_XMWX_SERV); ++i) usleep(20000);
        EXPECT_FALSE(IsThreadRunning(THREAD_XMWX_SERV));
        EXPECT_EQ(FindProcess(kXmServerName), 0);
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "INFO: Starting satwxd process\n"), 2u);
}

TEST_F(WxServers, FisbServerStartsInItsFoldersAndAPidlessLineIsIgnored) {
    setenv("WX_STUB_LINE", "uatwxd PID\n", 1);
    WX_StartFisbServer();
    ASSERT_TRUE(WaitForPath(root_.Path("/home/root/uatwxd.args"), kWaitMs)) << Log();
    EXPECT_EQ(testsupport::ReadFile(root_.Path("/home/root/uatwxd.args")),
              "./uatwxd.QXE " + std::to_string(getpid()) + " 0\n");
    for (const char* dir : {"wx", "wx/fisb", "wx/fisb/srv"}) EXPECT_TRUE(testsupport::Exists(root_.home() + "/" + dir));
    EXPECT_EQ(WxServerField(G_Wx.fisbRunning).load(), 1);
    TickAdvanceManual(6 * 32768);
    ASSERT_TRUE(WaitLog("INFO: Closing FISB Server connection\n")) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: Starting FIS-B Server @"), std::string::npos);
    EXPECT_LT(log.find("INFO: Starting uatwxd\n"), log.find("INFO: Closing FISB Server connection\n"));
    EXPECT_EQ(log.find("INFO: FISB Server PID:"), std::string::npos) << log;
    EXPECT_EQ(WxServerField(G_Wx.fisbPid).load(), 0);
    // Not watched any more, but still running: the periodic check finds it.
    EXPECT_NE(FindProcess(kFisbServerName), 0);
}

TEST_F(WxServers, AServerIgnoringSigtermIsStoppedWithinTheBound) {
    setenv("WX_STUB_IGNORE_TERM", "1", 1);
    // No reader on the pipe: the server waits in its open.
    ASSERT_EQ(mkfifo(root_.Path("/home/root/xmfifo").c_str(), 0666), 0);
    Child server;
    ASSERT_TRUE(server.Start({root_.home() + "/satwxd.QXE", "1"}, {"COCKPIT_ROOT=" + root_.root()}, root_.home()));
    ASSERT_TRUE(cockpitrun::WaitIgnoring(server.pid(), SIGTERM, kWaitMs));
    WxServerField(G_Wx.xmRunning).store(1);
    WxServerField(G_Wx.xmPid).store(server.pid());
    WX_KillXmServer();
    EXPECT_EQ(FindProcess(kXmServerName), 0);
    ASSERT_TRUE(server.Wait(kWaitMs));
    EXPECT_EQ(server.TermSignal(), SIGKILL);
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: Killing XMWX Server pid:" + std::to_string(server.pid()) + "\n"), std::string::npos);
    EXPECT_NE(log.find("WARNING: satwxd.QXE pid:" + std::to_string(server.pid()) + " ignored SIGTERM, sent SIGKILL\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(WxServerField(G_Wx.xmRunning).load(), 0);
    EXPECT_EQ(WxServerField(G_Wx.xmPid).load(), 0);
}

TEST(WxPidLine, OnlyAWellFormedLineGivesAPid) {
    const struct {
        const char* text;
        int ok;
        int32_t pid;
    } cases[] = {
        {"satwxd PID 1234 0\n", 1, 1234},
        {"satwxd PID 1234", 1, 1234},
        {"satwxd\nPID\n77\n", 1, 77},
        {"satwxd PID 4194304", 1, 4194304},
        {"satwxd PID", 0, 0},
        {"satwxd PID \n", 0, 0},
        {"satwxd PID 0", 0, 0},
        {"satwxd PID -5", 0, 0},
        {"satwxd PID 4194305", 0, 0},
        {"satwxd PID 99999999999999999999", 0, 0},
        {"satwxd PID 12ab", 0, 0},
        {"uatwxd PID 1234", 0, 0},
        {"satwxd pid 1234", 0, 0},
        {"xx satwxd PID 1234", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        int32_t pid = 0;
        EXPECT_EQ(WX_ParsePidLine(c.text, strlen(c.text), "satwxd", &pid), c.ok) << c.text;
        EXPECT_EQ(pid, c.pid) << c.text;
    }
    // Not terminated within its bytes: only the given length is read.
    const char cut[] = {'s', 'a', 't', 'w', 'x', 'd', ' ', 'P', 'I', 'D', ' ', '4', '2', '9'};
    int32_t pid = 0;
    EXPECT_EQ(WX_ParsePidLine(cut, 13, "satwxd", &pid), 1);
    EXPECT_EQ(pid, 42);
}

TEST(WxXmServerLine, PidLinesSetThePidOtherLinesAreLogged) {
    TempRoot root;
    InitSysLog();
    ResetWxState();
    const struct {
        std::string text;
        int32_t pid;
        const char* logged;
    } cases[] = {
        {"satwxd PID 321 0\n", 321, ""},
        {std::string("hello\0satwxd PID 654 0\nworld\n", 30), 654, "satwxd: hello\nsatwxd: world\n"},
        {"satwxd PID\nnothing\n", 0, "satwxd: nothing\n"},
    };
    for (const auto& c : cases) {
        ResetWxState();
        testsupport::WriteFile(root.Path(kSysLogPath), "");
        WX_XmServerLine(c.text.data(), c.text.size());
        EXPECT_EQ(G_Wx.xmPid, c.pid);
        EXPECT_EQ(G_Wx.xmRunning, c.pid != 0 ? 1 : 0);
        std::string want = c.logged;
        if (c.pid != 0) want = "INFO: XM Server PID:" + std::to_string(c.pid) + "\n" + want;
        const std::string log = testsupport::LogText(root);
        for (size_t at = 0, from = 0; (at = want.find('\n', from)) != std::string::npos; from = at + 1)
            EXPECT_NE(log.find(want.substr(from, at - from + 1)), std::string::npos) << want.substr(from, at - from) << "\n" << log;
        if (c.pid == 0) {
            EXPECT_EQ(log.find("XM Server PID:"), std::string::npos) << log;
        }
    }
}

}  // namespace
