// The weather task's supervision of the servers and the clock jump that stops
// them, with the stand-in server program under the servers' names.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/startup.h"
#include "app/tasks.h"
#include "tests/app/run_task_named.h"
#include "core/clock.h"
#include "core/netlink.h"
#include "map/map_view_writers.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/threads.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "platform/host.h"
#include "platform/process.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "weather/wx_servers.h"
#include "weather/wxstate.h"

using cockpitrun::Child;
using cockpitrun::ProcessTestLock;

namespace {

constexpr int kWaitMs = 60000;

using testsupport::Count;

class WxServerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        ClockSetMainThread();
        TickUseManualClock(0x40000000);
        memcpy(savedModules_, G_modules, sizeof savedModules_);
        memset(&G_NVRam, 0, sizeof G_NVRam);
        ResetTaskState();
        ResetWxState();
        for (const char* name : {"satwxd.QXE", "uatwxd.QXE"}) {
            const std::string copy = "cp '" WX_STUB_SERVER_BIN "' '" + root_.home() + "/" + name + "'";
            ASSERT_EQ(system(copy.c_str()), 0);
        }
    }
    void TearDown() override {
        WX_KillXmServer();
        WX_KillFisbServer();
        TickAdvanceManual(6 * 32768);
        for (int i = 0; i < 500 && (IsThreadRunning(THREAD_XMWX_SERV) || IsThreadRunning(THREAD_ADSB_SERV)); ++i)
            usleep(20000);
        memcpy(G_modules, savedModules_, sizeof savedModules_);
        G_mapWeatherDevice = 0;
        unsetenv("WX_STUB_LIFE");
        timeval now{};
        gettimeofday(&now, nullptr);
        PlatformSetSystemClock(now);
        ResetTimeSources();
        PlatformUseManualCounter(false);
    }
    std::string Log() const { return testsupport::LogText(root_); }
    bool WaitCount(const std::string& text, size_t n) const {
        for (int i = 0; i < kWaitMs / 20 && Count(Log(), text) < n; ++i) usleep(20000);
        return Count(Log(), text) >= n;
    }

    ProcessTestLock lock_;
    testsupport::TempRoot root_;
    MODULE_CFG savedModules_[MODULE_COUNT];
};

// A server that ends is started again at the next 15-s check, not before.
TEST_F(WxServerProcess, AnEndedServerIsRestartedAtTheNext15sCheck) {
    setenv("WX_STUB_LIFE", "2", 1);
    G_modules[MOD_WX].hwMode = INTERNAL;
    G_modules[MOD_ADSB].hwMode = OFFLINE;
    G_mapWeatherDevice = 1;
    G_upTime = 100;
    TickAdvanceManual(491521);
    RunTaskNamed("TaskWeather");  // the first check: no server yet
    ASSERT_TRUE(WaitCount("INFO: XM Server PID:", 1)) << Log();
    EXPECT_EQ(Count(Log(), "INFO: XM Server not detected, restarting\n"), 0u);
    TickAdvanceManual(6 * 32768);  // past the PID line's 5 s; the server ends after 2 s
    ASSERT_TRUE(WaitCount("INFO: Closing XM Server connection\n", 1)) << Log();
    for (int i = 0; i < 500 && IsThreadRunning(THREAD_XMWX_SERV); ++i) usleep(20000);
    RunTaskNamed("TaskWeather");  // 6 s after the check: nothing
    EXPECT_EQ(Count(Log(), "INFO: Starting satwxd process\n"), 1u);
    TickAdvanceManual(9 * 32768 + 1);
    RunTaskNamed("TaskWeather");  // 15 s after it
    EXPECT_EQ(Count(Log(), "INFO: XM Server not detected, restarting\n"), 1u) << Log();
    EXPECT_EQ(Count(Log(), "INFO: Starting satwxd process\n"), 2u);
    ASSERT_TRUE(WaitCount("INFO: XM Server PID:", 2)) << Log();
}

// A clock change of more than 300 s stops both servers; one of 300 s does not.
TEST_F(WxServerProcess, AClockJumpOfMoreThan300sStopsBothServers) {
    InstallAppHooks();
    InitClock();
    for (const char* fifo : {"xmfifo", "fisbfifo"}) ASSERT_EQ(mkfifo(fifo, 0666), 0);
    for (const int jump : {300, 301}) {
        SCOPED_TRACE(jump);
        // Without a reader on their pipes the servers wait in their open.
        Child xm, fisb;
        const std::vector<std::string> env = {"COCKPIT_ROOT=" + root_.root()};
        ASSERT_TRUE(xm.Start({root_.home() + "/satwxd.QXE", "1", "0", "N"}, env, root_.home()));
        ASSERT_TRUE(fisb.Start({root_.home() + "/uatwxd.QXE", "1", "0"}, env, root_.home()));
        for (int i = 0; i < kWaitMs / 20 && (FindProcess(kXmServerName) == 0 || FindProcess(kFisbServerName) == 0);
             ++i)
            usleep(20000);
        ASSERT_NE(FindProcess(kXmServerName), 0);
        ASSERT_NE(FindProcess(kFisbServerName), 0);
        // Early in a second, so that the jump is measured within it.
        for (int i = 0; i < 200 && PlatformGetTimeOfDay().tv_usec > 500000; ++i) usleep(5000);
        const int64_t now = PlatformGetTimeOfDay().tv_sec;
        ASSERT_EQ(SetSysTime(now + jump, TIME_SRC_USER), 1);
        if (jump == 300) {
            EXPECT_FALSE(xm.Wait(0));
            EXPECT_FALSE(fisb.Wait(0));
            EXPECT_EQ(Log().find("INFO: Killing"), std::string::npos);
        } else {
            EXPECT_TRUE(xm.Wait(kWaitMs));
            EXPECT_TRUE(fisb.Wait(kWaitMs));
            EXPECT_EQ(xm.TermSignal(), SIGTERM);
            EXPECT_EQ(fisb.TermSignal(), SIGTERM);
            EXPECT_NE(Log().find("INFO: Killing XMWX Server pid:" + std::to_string(xm.pid())), std::string::npos);
            EXPECT_NE(Log().find("INFO: Killing FIS-B Server pid:" + std::to_string(fisb.pid())), std::string::npos);
        }
        xm.Kill();
        fisb.Kill();
        timeval back{};
        gettimeofday(&back, nullptr);
        PlatformSetSystemClock(back);
    }
}

}  // namespace
