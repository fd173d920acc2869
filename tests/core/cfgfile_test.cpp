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

// Each test gets its own temporary root with an empty cfg/ in it and a manual tick clock. The root
// is a member, so it exists before SetUp runs. The reader leaves its results in globals (the
// pairs, their line numbers and G_cfgRead), which the tests inspect after each call.
class CfgFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSysLog();
        TickUseManualClock(1000);
        mkdir(root_.Path("cfg").c_str(), 0755);
    }
    std::string Log() const { return testsupport::LogText(root_); }
    // The reader's return value is not checked here, because an empty file rightly gives 0. The
    // pairs are copied out of the global tables, so a later read cannot change them, while
    // G_cfgRead and G_cfgPairLine stay set for the caller.
    Pairs ReadBack(const std::string& text) {
        EXPECT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), text));
        readdatabyline(CFG_SYSTEM, CFG_EXT_QXD);
        Pairs out;
        for (int i = 0; i < G_cfgNumPairs; ++i) out.emplace_back(G_cfgKeys[i], G_cfgValues[i]);
        return out;
    }
    TempRoot root_;
};

// Of the five staged pairs two reach the file: the empty value, the empty key and the value
// starting with a control byte are left out. The return value counts bytes, here 15 for the first
// line and 25 for the second, so 40.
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
    // The log gives the count passed in, 5, not the two lines written.
    EXPECT_NE(Log().find("INFO: Writing 5 lines into cfg/SYSTEM.QXD \n"), std::string::npos);
    // Nothing but the file itself is left in cfg/.
    EXPECT_EQ(ListTree(root_.Path("cfg")), std::vector<std::string>{"SYSTEM.QXD"});

    ASSERT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXD), 1);
    ASSERT_EQ(G_cfgNumPairs, 2);
    EXPECT_STREQ(G_cfgKeys[0], "SYSTEM_TYPE");
    // The blank written after the comma is part of the value when read back, so 3 returns as " 3"
    // and users of a value must allow for it.
    EXPECT_STREQ(G_cfgValues[0], " 3");
    EXPECT_STREQ(G_cfgValues[1], " GEAR DOWN");
}

// A bad count returns -1, unlike the 0 of a write that failed, and the old file keeps its content.
// 1025 is the first count above the limit.
TEST_F(CfgFileTest, CountOutOfRangeIsRefusedAfterAPause) {
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), "OLD, 1\n"));
    ClearCfgPairs();
    StageCfgPair(0, "NEW", "%d", 2);
    for (int count : {0, -3, 1025}) {
        uint32_t before = GetNowTicks();
        EXPECT_EQ(writedatabyline(count, CFG_SYSTEM, CFG_EXT_QXD), -1) << count;
        // At 32768 ticks a second this is about a tenth of a second. The clock is manual, so the
        // refused call itself has to move it on.
        EXPECT_EQ(GetNowTicks() - before, 3276u) << count;
        char line[64];
        snprintf(line, sizeof line, "ERROR: writedatabyline too many lines:%d\n", count);
        EXPECT_NE(Log().find(line), std::string::npos) << count;
    }
    EXPECT_EQ(ReadFile(root_.Path("cfg/SYSTEM.QXD")), "OLD, 1\n");
}

// Fills the tables to their last slot: index 1023 holds 1023 * 7 = 7161, so a limit that is off by
// one loses the pair checked at the end.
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
    // The first piece takes 256 bytes, LONG and 252 x, and has no comma: it becomes a key cut to
    // 95 characters with an empty value. The other 44 x and the tail are then read as a line of
    // their own.
    const std::string longLine = "LONG" + std::string(296, 'x') + ", tail\n";  // 307 bytes
    struct Case {
        const char* what;
        std::string text;
        Pairs expected;
    };
    // A byte-order mark is dropped only at the start of the file; on a later line it makes the
    // reader skip that line. Its literal is split before the A because a hex escape would
    // otherwise take in the A as another digit.
    const Case cases[] = {
        {"plain", "A, 1\nB, 2\n", {{"A", " 1"}, {"B", " 2"}}},
        {"comments, blanks and indented lines skipped", "# c\n\n  X, 1\n;y\nK, v\n", {{"K", " v"}}},
        {"second comma ends the value", "A, b, c\n", {{"A", " b"}}},
        {"no comma: empty value", "NOCOMMA\n", {{"NOCOMMA", ""}}},
        {"CR LF keeps the CR", "KEY, v\r\nK2, w\r\n", {{"KEY", " v\r"}, {"K2", " w\r"}}},
        {"no final newline", "A, 1\nLAST, x", {{"A", " 1"}, {"LAST", " x"}}},
        {"digit first", "1ST, a\n", {{"1ST", " a"}}},
        {"a byte-order mark first", "\xEF\xBB\xBF" "A, 1\n\xEF\xBB\xBF" "B, 2\n", {{"A", " 1"}}},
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
    // Reads the file left by the last case, so the empty case has to stay at the end of the table.
    EXPECT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXD), 0);  // the empty file stores nothing
}

// What the reader notes about a file it cannot be taken by: the first such
// line and why; the pairs it stores keep their lines. Lines the format skips
// and a last line without its newline that is a whole pair are no fault.
TEST_F(CfgFileTest, ReaderNotesTheFirstLineNotReadWhole) {
    // One line more than the reader takes, so the line it reports is 1025.
    std::string many;
    for (int i = 0; i < 1025; ++i) many.append("K, 1\n");
    // Lines count from 1; badLine 0 with a null badWhat means that nothing was noted.
    struct Case {
        const char* what;
        std::string text;
        int32_t badLine;
        const char* badWhat;
    };
    // A missing comma matters only where the file ends inside the line: "B 2" with its newline is
    // a key without a value, but a final "BC" is cut short. Likewise a final value of blanks or a
    // lone CR is cut, while "2" with a CR is whole. The NUL case passes its length, 12, since the
    // string would otherwise end at the NUL.
    const Case cases[] = {
        {"whole, blank and CR LF lines", "A, 1\n\nB, 2\r\n", 0, nullptr},
        {"empty", "", 1, "empty"},
        {"a byte-order mark alone", "\xEF\xBB\xBF", 1, "empty"},
        {"no newline after a whole last pair", "A, 1\nB, 2", 0, nullptr},
        {"no newline after a last comment", "A, 1\n# end", 0, nullptr},
        {"a last line of blanks", "A, 1\n \t ", 0, nullptr},
        {"comments, indented and blank lines skipped", "# c\n ; d\n   \n\t\nA, 1\n B, 2\n", 0, nullptr},
        {"a line without a comma: a key with no value", "A, 1\nB 2\nC 3\n", 0, nullptr},
        {"cut inside the last key", "A, 1\nBC", 2, "cut short"},
        {"cut after the last comma", "A, 1\nB,", 2, "cut short"},
        {"cut after the last comma's blank", "A, 1\nB, ", 2, "cut short"},
        {"cut between CR and LF of a blank value", "A, 1\nB, \r", 2, "cut short"},
        {"cut after a whole value's CR", "A, 1\nB, 2\r", 0, nullptr},
        {"control byte", "A, 1\nB, \x01\x02\n", 2, "control character"},
        {"a NUL inside", std::string("A, 1\nB, 2\0x\n", 12), 2, "control character"},
        {"longer than one read", "A, 1\nB, " + std::string(300, '9') + "\n", 2, "line too long"},
        {"more than 1024 lines", many, 1025, "too many lines"},
    };
    for (const Case& c : cases) {
        ReadBack(c.text);
        EXPECT_EQ(G_cfgRead.found, 1) << c.what;
        EXPECT_EQ(G_cfgRead.badLine, c.badLine) << c.what;
        // EXPECT_STREQ treats null and an empty string as different, so both sides turn null into
        // "" first.
        EXPECT_STREQ(G_cfgRead.badWhat == nullptr ? "" : G_cfgRead.badWhat, c.badWhat == nullptr ? "" : c.badWhat)
            << c.what;
    }
    ReadBack("A, 1\n\n# note\nB, 2\n");
    ASSERT_EQ(G_cfgNumPairs, 2);
    EXPECT_EQ(G_cfgPairLine[0], 1);
    EXPECT_EQ(G_cfgPairLine[1], 4);
    readdatabyline(CFG_AOA, CFG_EXT_QXC);  // no such file
    EXPECT_EQ(G_cfgRead.found, 0);
    EXPECT_EQ(G_cfgRead.badLine, 0);
}

// What the reader tells beyond the pairs: the line of each pair, a file that
// ends inside a line, the first line holding a control byte.
TEST_F(CfgFileTest, ReaderReportsLinesACutEndAndNonText) {
    // cutLine and nonTextLine count from 1, with 0 for none.
    struct Case {
        const char* what;
        std::string text;
        int32_t lines, cutLine, nonTextLine;
        std::vector<int32_t> pairLines;
    };
    // cutLine is set for any last line without its newline, even a whole pair such as "C, 3",
    // which badLine lets pass. Of two lines with control bytes the first is reported, 2 and not 3,
    // and their pairs are stored all the same.
    const Case cases[] = {
        {"whole", "A, 1\n# c\nB, 2\r\n", 3, 0, 0, {1, 3}},
        {"cut inside the last line", "A, 1\nB, 2\nC, 3", 3, 3, 0, {1, 2, 3}},
        {"cut after a comma", "A, 1\nB,", 2, 2, 0, {1, 2}},
        {"control bytes", std::string("A, 1\nB\x01" "C, 2\nD, \0\n", 17), 3, 0, 2, {1, 2, 3}},
        {"tab and high bytes are text", "A,\t1\nB, \xB0\n", 2, 0, 0, {1, 2}},
        {"empty", "", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ReadBack(c.text);
        EXPECT_EQ(G_cfgRead.found, 1) << c.what;
        EXPECT_EQ(G_cfgRead.lines, c.lines) << c.what;
        EXPECT_EQ(G_cfgRead.cutLine, c.cutLine) << c.what;
        EXPECT_EQ(G_cfgRead.nonTextLine, c.nonTextLine) << c.what;
        // Stops the test on a wrong count, as the loop below would otherwise compare line numbers
        // of pairs that were not read.
        ASSERT_EQ(G_cfgNumPairs, static_cast<int32_t>(c.pairLines.size())) << c.what;
        for (size_t i = 0; i < c.pairLines.size(); ++i) EXPECT_EQ(G_cfgPairLine[i], c.pairLines[i]) << c.what << i;
    }
    // An empty and a missing file both return 0 with no lines; found tells them apart.
    unlink(root_.Path("cfg/SYSTEM.QXD").c_str());
    EXPECT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXD), 0);
    EXPECT_EQ(G_cfgRead.found, 0);
    EXPECT_EQ(G_cfgRead.lines, 0);
}

// The file's last line without its newline, whose value the owner needs as a
// number: cut short when the value is no number to its end. Any other pair,
// or a value the owner takes as text, is never cut.
TEST_F(CfgFileTest, ValueCutShortOnlyInAnOpenLastLine) {
    struct Case {
        const char* text;
        bool cutAsNumber;  // of the last pair
    };
    // The number must run to the end of the value, with blanks and a CR allowed after it: "2." and
    // "12 psi" count as cut, "12 " with a CR does not. A second comma ends the value, so "x, 7" is
    // judged by x and "7, x" by 7. With "# end" last, the open line is the comment and B is
    // closed.
    const Case cases[] = {
        {"A, 1\nB, 2", false},     {"A, 1\nB, -", true},       {"A, 1\nB, +", true},
        {"A, 1\nB, 2.5", false},   {"A, 1\nB, 2.", true},      {"A, 1\nB, 12 psi", true},
        {"A, 1\nB, 12 \r", false}, {"A, 1\nB, -\n", false},    {"A, 1\nB, -\n# end", false},
        {"A, 1\nB, x, 7", true},   {"A, 1\nB, 7, x", false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), c.text));
        ASSERT_EQ(readdatabyline(CFG_SYSTEM, CFG_EXT_QXD), 1) << c.text;
        ASSERT_EQ(G_cfgNumPairs, 2) << c.text;
        EXPECT_FALSE(CfgPairCut(0, true)) << c.text;
        EXPECT_EQ(CfgPairCut(1, true), c.cutAsNumber) << c.text;
        EXPECT_FALSE(CfgPairCut(1, false)) << c.text;
    }
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), "A, 1\n# x\nB, 2\n\n"));
    readdatabyline(CFG_SYSTEM, CFG_EXT_QXD);
    EXPECT_EQ(CfgLineAfterPairs(), 4);
}

TEST_F(CfgFileTest, OnlyTheFirst1024LinesAreRead) {
    std::string text;
    for (int i = 0; i < 1500; ++i) text.append("K").append(std::to_string(i)).append(", ").append(std::to_string(i)).append("\n");
    Pairs got = ReadBack(text);
    ASSERT_EQ(got.size(), 1024u);
    EXPECT_EQ(got.back().first, "K1023");
    // Skipped lines count towards the 1024 reads.
    text = "# header\n" + text;
    // The header uses up one of the 1024 reads, which leaves K0 to K1022.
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
    // A valid pair is staged, so that only the file index 17 and then the extension index 16 can
    // be the reason for the refusals.
    StageCfgPair(0, "A", "1");
    EXPECT_EQ(writedatabyline(1, 17, 0), 0);
    EXPECT_EQ(writedatabyline(1, 3, 16), 0);
}

TEST_F(CfgFileTest, FailedWriteLeavesTheOldFile) {
    // cfg/ missing: nothing can be written.
    ClearCfgPairs();
    StageCfgPair(0, "A", "1");
    // rmdir removes only an empty directory, so this has to come before any file is written to
    // cfg/.
    rmdir(root_.Path("cfg").c_str());
    EXPECT_EQ(writedatabyline(1, CFG_SYSTEM, CFG_EXT_QXD), 0);
    EXPECT_FALSE(Exists(root_.Path("cfg")));
    // A temporary name that cannot be created keeps the old file.
    mkdir(root_.Path("cfg").c_str(), 0755);
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), "OLD, 1\n"));
    // A directory under the temporary file's name blocks its creation even for root, whom file
    // permissions would not stop.
    mkdir(root_.Path("cfg/SYSTEM.QXD.tmp").c_str(), 0755);
    EXPECT_EQ(writedatabyline(1, CFG_SYSTEM, CFG_EXT_QXD), 0);
    EXPECT_EQ(ReadFile(root_.Path("cfg/SYSTEM.QXD")), "OLD, 1\n");
}

// Only names ending in exactly ".tmp" go: "tmp" has no dot and "NOTES.tmpx" has a letter more. The
// return value is the number removed, so a second call gives 0.
TEST_F(CfgFileTest, StartRemovesOnlyTheLeftoversOfInterruptedWrites) {
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD"), "OLD, 1\n"));
    ASSERT_TRUE(WriteFile(root_.Path("cfg/SYSTEM.QXD.tmp"), "NEW, "));
    ASSERT_TRUE(WriteFile(root_.Path("cfg/AIRCRAFT.QXB.tmp"), ""));
    ASSERT_TRUE(WriteFile(root_.Path("cfg/tmp"), "kept"));
    ASSERT_TRUE(WriteFile(root_.Path("cfg/NOTES.tmpx"), "kept"));
    EXPECT_EQ(RemoveCfgLeftovers(), 2);
    EXPECT_FALSE(Exists(root_.Path("cfg/SYSTEM.QXD.tmp")));
    EXPECT_FALSE(Exists(root_.Path("cfg/AIRCRAFT.QXB.tmp")));
    EXPECT_EQ(ReadFile(root_.Path("cfg/SYSTEM.QXD")), "OLD, 1\n");
    EXPECT_EQ(ReadFile(root_.Path("cfg/tmp")), "kept");
    EXPECT_EQ(ReadFile(root_.Path("cfg/NOTES.tmpx")), "kept");
    EXPECT_NE(Log().find("INFO: Removed cfg/SYSTEM.QXD.tmp left by an interrupted write\n"), std::string::npos);
    EXPECT_EQ(RemoveCfgLeftovers(), 0);
}

// A child rewrites a 1024-line file in a loop, alternating two contents, and is
// killed at random moments: the file is always one of the two, whole.
TEST_F(CfgFileTest, PowerLossLeavesAWholeFile) {
    // The tag leads every value, so the two contents differ on each line and a mixture of them
    // matches neither.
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
    // Bounds the time on a slow machine; the check after the loop still asks for at least 50
    // rounds.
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
            // Ends the child here, so that it neither goes on with the parent's loop nor runs the
            // destructor of its copy of root_ on the shared directory.
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 5000));
        kill(pid, SIGKILL);
        int status = 0;
        // Waits until the child is gone, since the file could still change under the reads below.
        waitpid(pid, &status, 0);
        const std::string now = ReadFile(root_.Path("cfg/ENGINE.QXD"));
        ASSERT_TRUE(now == a || now == b) << "round " << rounds << ": " << now.size() << " bytes";
        // The next start removes what the killed write left aside.
        RemoveCfgLeftovers();
        ASSERT_FALSE(Exists(root_.Path("cfg/ENGINE.QXD.tmp"))) << "round " << rounds;
        // Clearing the leftovers must not touch the file itself, whichever of the two contents it
        // holds.
        ASSERT_EQ(ReadFile(root_.Path("cfg/ENGINE.QXD")), now);
        ASSERT_EQ(readdatabyline(CFG_ENGINE, CFG_EXT_QXD), 1);
        ASSERT_EQ(G_cfgNumPairs, kCfgMaxPairs);
    }
    EXPECT_GE(rounds, 50);
}

}  // namespace
