// Key/value configuration files: the writer, the reader and their limits.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/cfgfile.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ListTree;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

class CfgFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(1000);
        mkdir(root_.Path("cfg").c_str(), 0755);
    }
    std::string Log() const { return testsupport::LogText(root_); }
    Pairs ReadBack(const std::string& text) {
        EXPECT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), text));
        readdatabyline(CFG_SYSTEM, CFG_EXT_QXD);
        Pairs out;
        for (int i = 0; i < G_cfgNumPairs; ++i) out.emplace_back(G_cfgKeys[i], G_cfgValues[i]);
        return out;
    }
    TempRoot root_;
};

TEST_F(CfgFileTest, WritesStagedPairsAsKeyCommaBlankValue) {
    ClearCfgPairs();
    StageCfgPair(0, "SYSTEM_TYPE", "%d", 3);
    StageCfgPair(1, "EMPTY_VALUE", "%s", "");
    StageCfgPair(2, "", "%s", "no key");
    StageCfgPair(3, "INPUT_LABEL_1", "%s", "GEAR DOWN");
    StageCfgPair(4, "CTRL", "%s", "\x01value");
    int n = writedatabyline(5, CFG_SYSTEM, CFG_EXT_QXD);
    const std::string expected = "SYSTEM_TYPE, 3\nINPUT_LABEL_1, GEAR DOWN\n";
    EXPECT_EQ(n, static_cast<int>(expected.size()));
    EXPECT_EQ(ReadFile(root_.Path("cfg/SYSTEM.QXD")), expected);
    EXPECT_NE(Log().find("INFO: Writing 5 lines into cfg/SYSTEM.QXD \n"), std::string::npos);
    // Nothing but the file itself is left in cfg/.
    EXPECT_EQ(ListTree(root_.Path("cfg")), std::vector<std::string>{"SYSTEM.QXD"});

    ASSERT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXD), 1);
    ASSERT_EQ(G_cfgNumPairs, 2);
    EXPECT_STREQ(G_cfgKeys[0], "SYSTEM_TYPE");
    EXPECT_STREQ(G_cfgValues[0], " 3");
    EXPECT_STREQ(G_cfgValues[1], " GEAR DOWN");
}

TEST_F(CfgFileTest, CountOutOfRangeIsRefusedAfterAPause) {
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), "OLD, 1\n"));
    ClearCfgPairs();
    StageCfgPair(0, "NEW", "%d", 2);
    for (int count : {0, -3, 1025}) {
        uint32_t before = GetNowTicks();
        EXPECT_EQ(writedatabyline(count, CFG_SYSTEM, CFG_EXT_QXD), -1) << count;
        EXPECT_EQ(GetNowTicks() - before, 3276u) << count;
        char line[64];
        snprintf(line, sizeof line, "ERROR: writedatabyline too many lines:%d\n", count);
        EXPECT_NE(Log().find(line), std::string::npos) << count;
    }
    EXPECT_EQ(ReadFile(root_.Path("cfg/SYSTEM.QXD")), "OLD, 1\n");
}

TEST_F(CfgFileTest, ThousandTwentyFourPairsRoundTrip) {
    ClearCfgPairs();
    for (int i = 0; i < kCfgMaxPairs; ++i) StageCfgPair(i, ("KEY" + std::to_string(i)).c_str(), "%d", i * 7);
    ASSERT_GT(writedatabyline(kCfgMaxPairs, CFG_SYSTEM, CFG_EXT_QXC), 0);
    ClearCfgPairs();
    ASSERT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXC), 1);
    ASSERT_EQ(G_cfgNumPairs, kCfgMaxPairs);
    EXPECT_STREQ(G_cfgKeys[1023], "KEY1023");
    EXPECT_STREQ(G_cfgValues[1023], " 7161");
}

TEST_F(CfgFileTest, ReaderLineRules) {
    const std::string k100(100, 'K'), v100(100, 'v');
    const std::string longLine = "LONG" + std::string(296, 'x') + ", tail\n";  // 307 bytes
    struct Case {
        const char* what;
        std::string text;
        Pairs expected;
    };
    const Case cases[] = {
        {"plain", "A, 1\nB, 2\n", {{"A", " 1"}, {"B", " 2"}}},
        {"comments, blanks and indented lines skipped", "# c\n\n  X, 1\n;y\nK, v\n", {{"K", " v"}}},
        {"second comma ends the value", "A, b, c\n", {{"A", " b"}}},
        {"no comma: empty value", "NOCOMMA\n", {{"NOCOMMA", ""}}},
        {"CR LF keeps the CR", "KEY, v\r\nK2, w\r\n", {{"KEY", " v\r"}, {"K2", " w\r"}}},
        {"no final newline", "A, 1\nLAST, x", {{"A", " 1"}, {"LAST", " x"}}},
        {"digit first", "1ST, a\n", {{"1ST", " a"}}},
        {"long key and value cut to 95", k100 + "," + v100 + "\n",
         {{std::string(95, 'K'), std::string(95, 'v')}}},
        {"line over 256 bytes read in pieces", longLine,
         {{"LONG" + std::string(91, 'x'), ""}, {std::string(44, 'x'), " tail"}}},
        {"empty file", "", {}},
    };
    for (const Case& c : cases) {
        Pairs got = ReadBack(c.text);
        EXPECT_EQ(got, c.expected) << c.what;
    }
    EXPECT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXD), 0);  // the empty file stores nothing
}

TEST_F(CfgFileTest, OnlyTheFirst1024LinesAreRead) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text.append("K").append(std::to_string(i)).append(", ").append(std::to_string(i)).append("\n");
    Pairs got = ReadBack(text);
    ASSERT_EQ(got.size(), 1024u);
    EXPECT_EQ(got.back().first, "K1023");
    // Skipped lines count towards the 1024 reads.
    text = "# header\n" + text;
    got = ReadBack(text);
    ASSERT_EQ(got.size(), 1023u);
    EXPECT_EQ(got.back().first, "K1022");
}

TEST_F(CfgFileTest, MissingFileIsLoggedAndReadsNothing) {
    EXPECT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXD), 0);
    EXPECT_EQ(G_cfgNumPairs, 0);
    EXPECT_NE(Log().find("ERROR: TFS LOAD ERROR: ./cfg/SYSTEM.QXD\n"), std::string::npos);
    // Extension index 15: no extension.
    ASSERT_TRUE(WriteFile(root_.Path("cfg/MONRC"), "SERIALNUM, 5\n"));
    EXPECT_EQ(readdatabyline(CFG_MONRC, kCfgExtNone), 1);
    // Indexes without a name are refused.
    EXPECT_EQ(readdatabyline(12, 0), 0);
    EXPECT_EQ(readdatabyline(99, 0), 0);
    ClearCfgPairs();
    StageCfgPair(0, "A", "1");
    EXPECT_EQ(writedatabyline(1, 17, 0), 0);
    EXPECT_EQ(writedatabyline(1, 3, 16), 0);
}

TEST_F(CfgFileTest, FailedWriteLeavesTheOldFile) {
    // cfg/ missing: nothing can be written.
    ClearCfgPairs();
    StageCfgPair(0, "A", "1");
    rmdir(root_.Path("cfg").c_str());
    EXPECT_EQ(writedatabyline(1, CFG_SYSTEM, CFG_EXT_QXD), 0);
    EXPECT_FALSE(Exists(root_.Path("cfg")));
    // A temporary name that cannot be created keeps the old file.
    mkdir(root_.Path("cfg").c_str(), 0755);
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), "OLD, 1\n"));
    mkdir(root_.Path("cfg/SYSTEM.QXD.tmp").c_str(), 0755);
    EXPECT_EQ(writedatabyline(1, CFG_SYSTEM, CFG_EXT_QXD), 0);
    EXPECT_EQ(ReadFile(root_.Path("cfg/SYSTEM.QXD")), "OLD, 1\n");
}

// A child rewrites a 1024-line file in a loop, alternating two contents, and is
// killed at random moments: the file is always one of the two, whole.
TEST_F(CfgFileTest, PowerLossLeavesAWholeFile) {
    auto stage = [](char tag) {
        ClearCfgPairs();
        for (int i = 0; i < kCfgMaxPairs; ++i)
            StageCfgPair(i, ("INSTRUMENT.KEY_" + std::to_string(i)).c_str(), "%c%d", tag, i);
    };
    stage('A');
    ASSERT_GT(writedatabyline(kCfgMaxPairs, CFG_ENGINE, CFG_EXT_QXD), 0);
    const std::string a = ReadFile(root_.Path("cfg/ENGINE.QXD"));
    stage('B');
    ASSERT_GT(writedatabyline(kCfgMaxPairs, CFG_ENGINE, CFG_EXT_QXD), 0);
    const std::string b = ReadFile(root_.Path("cfg/ENGINE.QXD"));

    std::mt19937 rng(99);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    int rounds = 0;
    for (; rounds < 200 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 100000; ++i) {
                stage(i % 2 ? 'A' : 'B');
                writedatabyline(kCfgMaxPairs, CFG_ENGINE, CFG_EXT_QXD);
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 5000));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        const std::string now = ReadFile(root_.Path("cfg/ENGINE.QXD"));
        ASSERT_TRUE(now == a || now == b) << "round " << rounds << ": " << now.size() << " bytes";
        ASSERT_EQ(readdatabyline(CFG_ENGINE, CFG_EXT_QXD), 1);
        ASSERT_EQ(G_cfgNumPairs, kCfgMaxPairs);
    }
    EXPECT_GE(rounds, 50);
}

}  // namespace
