// cockpit's command line and its root folder: usage, refusals, the root that
// cannot be used, a second program on the same root, a log that cannot be
// written, and a clean first start that logs no false errors.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/syslog.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::ListTree;
using testsupport::ProcessResult;
using testsupport::ReadFile;
using testsupport::RunProcess;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

// Runs cockpit in the folder `cwd`; its standard output and error in *out.
ProcessResult Cockpit(const TempRoot& where, const std::vector<std::string>& args, std::string* out,
                      std::vector<std::string> env = {}) {
    std::vector<std::string> argv = {COCKPIT_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string outPath = where.root() + "/out.txt";
    env.push_back("COCKPIT_EXIT_AFTER_FRAMES=3");
    ProcessResult r = RunProcess(argv, HeadlessEnv(env), where.home(), 90000, outPath);
    *out = ReadFile(outPath);
    return r;
}

using testsupport::Count;

// Nothing runs and nothing is made: usage on --help, a refusal with the reason
// and a non-zero exit for the rest.
TEST(CockpitCommandLine, UsageAndRefusalsMakeNothing) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* text;
    };
    const Case cases[] = {
        {{"--help"}, 0, "usage: cockpit [--root=DIR] [RESTART]"},
        {{"-h"}, 0, "usage: cockpit"},
        {{"--bogus"}, 2, "cockpit: unknown option --bogus\n"},
        {{"-x", "1"}, 2, "cockpit: unknown option -x\n"},
        {{"--root"}, 2, "cockpit: option --root needs a folder"},
        {{"--root="}, 2, "cockpit: option --root needs a folder"},
        {{"--root", "--root=elsewhere"}, 2, "cockpit: option --root needs a folder"},
        {{"1", "2"}, 2, "cockpit: unexpected argument 2"},
        {{"yes"}, 2, "cockpit: the restart flag must be a number, not yes"},
    };
    for (const Case& c : cases) {
        TempRoot where;
        std::string out;
        ProcessResult r = Cockpit(where, c.args, &out);
        ASSERT_FALSE(r.timedOut) << c.args[0];
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << "\n" << out;
        EXPECT_NE(out.find(c.text), std::string::npos) << c.args[0] << "\n" << out;
        if (c.exitCode != 0) {
            EXPECT_NE(out.find("Try 'cockpit --help'."), std::string::npos) << out;
        }
        // Only the test's own output file: no ./sandbox, no "--root=elsewhere".
        EXPECT_EQ(ListTree(where.root()), (std::vector<std::string>{"home", "home/root", "out.txt"})) << c.args[0];
    }
}

TEST(CockpitCommandLine, ARootThatCannotBeUsedIsNamedWithTheReason) {
    TempRoot where;
    ASSERT_TRUE(WriteFile(where.root() + "/plain", "a file, not a folder"));
    struct Case {
        std::string root;
        std::string text;
    };
    const Case cases[] = {
        {where.root() + "/plain", "cannot use the root folder " + where.root() + "/plain: cannot make " +
                                      where.root() + "/plain (Not a directory)"},
        {where.root() + "/plain/sub", "cannot use the root folder " + where.root() + "/plain/sub: cannot make " +
                                          where.root() + "/plain (Not a directory)"},
    };
    for (const Case& c : cases) {
        std::string out;
        ProcessResult r = Cockpit(where, {"--root=" + c.root}, &out);
        EXPECT_EQ(r.exitCode, 1) << out;
        EXPECT_NE(out.find("cockpit: " + c.text + "\n"), std::string::npos) << out;
    }
    // A root whose home/root cannot be made names that folder.
    ASSERT_EQ(mkdir((where.root() + "/r").c_str(), 0755), 0);
    ASSERT_TRUE(WriteFile(where.root() + "/r/home", "x"));
    std::string out;
    EXPECT_EQ(Cockpit(where, {"--root", where.root() + "/r"}, &out).exitCode, 1);
    EXPECT_NE(out.find("cannot make " + where.root() + "/r/home (Not a directory)"), std::string::npos) << out;
}

// A second program on the same root refuses before it writes or stops
// anything; the first runs on with its files as they were.
TEST(CockpitCommandLine, ASecondCockpitOnTheSameRootRefusesToStart) {
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
    Child first;
    ASSERT_TRUE(first.Start({COCKPIT_BIN, "--root=" + root.root()}, HeadlessEnv(), root.home()));
    const std::string log = root.Path(kSysLogPath);
    ASSERT_TRUE(WaitForText(log, "CONFIG: MOD_ADSB: ", 90000)) << ReadFile(log);
    const std::vector<std::string> files = ListTree(root.root());
    const std::string exported = ReadFile(root.Path("cfg/NVRAM.QXD"));
    struct stat before {};
    ASSERT_EQ(stat(root.Path("cfg/NVRAM.QXD").c_str(), &before), 0);

    TempRoot elsewhere;
    std::string out;
    ProcessResult second = Cockpit(elsewhere, {"--root=" + root.root(), "1"}, &out);
    EXPECT_EQ(second.exitCode, 1) << out;
    EXPECT_NE(out.find("cockpit: the root folder " + root.root() + " is in use by another cockpit (pid " +
                       std::to_string(first.pid()) + "); not started\n"),
              std::string::npos)
        << out;

    EXPECT_FALSE(first.Wait(0)) << "the first program runs on";
    EXPECT_EQ(ListTree(root.root()), files) << "no heartbeat, no new file";
    EXPECT_EQ(ReadFile(root.Path("cfg/NVRAM.QXD")), exported);
    struct stat after {};
    ASSERT_EQ(stat(root.Path("cfg/NVRAM.QXD").c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    const std::string text = ReadFile(log);
    EXPECT_EQ(Count(text, "**** SYSTEM BOOT "), 1u) << text;
    EXPECT_EQ(Count(text, "INFO: System Timer Value: "), 1u) << text;

    first.Signal(SIGINT);
    ASSERT_TRUE(first.Wait(60000));
    EXPECT_EQ(first.TermSignal(), SIGINT);
    // Once the first has ended, the root is free again.
    EXPECT_EQ(Cockpit(elsewhere, {"--root=" + root.root(), "1"}, &out).signal, SIGINT) << out;
}

// logs/ that cannot be used: said once on standard error, and the program runs.
TEST(CockpitCommandLine, AnUnusableLogIsReportedOnceAndTheProgramRuns) {
    ProcessTestLock lock;
    TempRoot root;
    ASSERT_TRUE(WriteFile(root.Path("logs"), "a file where the folder belongs"));
    std::string out;
    ProcessResult r = Cockpit(root, {"--root=" + root.root(), "1"}, &out);
    EXPECT_EQ(r.signal, SIGINT) << "ran to its frame limit\n" << out;
    EXPECT_EQ(Count(out, "cannot write the system log"), 1u) << out;
    EXPECT_NE(out.find("cockpit: cannot write the system log " + root.home() + "/logs/SYSLOG.QLS (Not a directory); "
                       "running without a log\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(Exists(root.Path("qxsnvram1"))) << "the settings were still written";
}

// A fresh root on a PC: the tick's fallback and the weather folders' own
// sub-folders are not errors.
TEST(CockpitCommandLine, ACleanFirstStartLogsNoFalseErrors) {
    ProcessTestLock lock;
    TempRoot root;
    std::string out;
    ProcessResult r = Cockpit(root, {"--root=" + root.root(), "1"}, &out);
    EXPECT_EQ(r.signal, SIGINT) << out;
    const std::string log = ReadFile(root.Path(kSysLogPath));
    EXPECT_EQ(log.find("/dev/mem"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: Tick from the monotonic clock\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("could not remove file -- srv"), std::string::npos) << log;
    EXPECT_EQ(log.find("(Is a directory)"), std::string::npos) << log;
    EXPECT_EQ(out.find("system log"), std::string::npos) << out;
}

}  // namespace
