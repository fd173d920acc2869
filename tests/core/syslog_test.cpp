#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/syslog.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {
size_t SizeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}
}  // namespace

TEST(SysLog, WritesNothingAndCreatesNothingBeforeInit) {
    TempRoot root;
    SysLog("INFO: early\n");
    EXPECT_FALSE(Exists(root.Path("logs")));
}

TEST(SysLog, AppendsExactlyAndCutsAt1023Characters) {
    TempRoot root;
    InitSysLog();
    SysLog("INFO: %d\n", 42);
    std::string longText(2000, 'x');
    SysLog("%s", longText.c_str());
    std::string log = ReadFile(root.Path(kSysLogPath));
    EXPECT_EQ(log, "INFO: 42\n" + std::string(1023, 'x'));
}

TEST(SysLog, TrimsAtStartOnlyAbove1MB) {
    struct Case {
        size_t size;
        size_t expected;
    };
    for (Case c : {Case{kSysLogMaxSize, kSysLogMaxSize}, Case{kSysLogMaxSize + 1, kSysLogKeep}}) {
        TempRoot root;
        InitSysLog();
        std::string content(c.size, 'a');
        for (size_t i = 0; i < content.size(); i += 100) content[i] = '\n';
        content[content.size() - 1] = 'Z';
        ASSERT_TRUE(WriteFile(root.Path(kSysLogPath), content));
        InitSysLog();
        std::string after = ReadFile(root.Path(kSysLogPath));
        EXPECT_EQ(after.size(), c.expected) << c.size;
        EXPECT_EQ(after, content.substr(content.size() - c.expected));
    }
}

TEST(SysLog, MessagesFromSeveralThreadsNeverInterleave) {
    TempRoot root;
    InitSysLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::string body(200, static_cast<char>('a' + t));
            for (int i = 0; i < 200; ++i) SysLog("%s\n", body.c_str());
        });
    }
    for (auto& th : threads) th.join();
    std::string log = ReadFile(root.Path(kSysLogPath));
    size_t lines = 0, pos = 0;
    while (pos < log.size()) {
        size_t end = log.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        std::string line = log.substr(pos, end - pos);
        ASSERT_EQ(line.size(), 200u);
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos);
        pos = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 800u);
}

TEST(SysLog, HeldToItsBoundWhileRunningKeepingTheNewestLines) {
    TempRoot root;
    InitSysLog();
    // 3 MB of numbered 101-byte lines: the log is trimmed by the write that
    // takes it over 1 MB, to its newest 512 KB, as at start.
    const int lines = 3 * 1048576 / 101;
    size_t largest = 0;
    for (int i = 0; i < lines; ++i) {
        SysLog("INFO: line %08d %80s\n", i, "x");
        if (i % 1000 == 0) largest = std::max(largest, SizeOf(root.Path(kSysLogPath)));
    }
    EXPECT_LE(largest, kSysLogMaxSize);
    const std::string log = ReadFile(root.Path(kSysLogPath));
    ASSERT_LE(log.size(), kSysLogMaxSize);
    ASSERT_GE(log.size(), kSysLogKeep);
    EXPECT_FALSE(Exists(root.Path("logs/SYSLOG.QLS.tmp")));
    // After the first (partial) line, whole lines in order up to the last one.
    size_t pos = log.find('\n') + 1;
    int expected = -1;
    while (pos < log.size()) {
        int n = -1;
        ASSERT_EQ(sscanf(log.c_str() + pos, "INFO: line %08d", &n), 1) << pos;
        if (expected >= 0) {
            EXPECT_EQ(n, expected);
        }
        expected = n + 1;
        size_t end = log.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        EXPECT_EQ(end - pos, 100u);
        pos = end + 1;
    }
    EXPECT_EQ(expected, lines);
}

TEST(SysLog, WritersInSeveralThreadsKeepTheBoundAndWholeLines) {
    TempRoot root;
    InitSysLog();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            std::string body(199, static_cast<char>('a' + t));
            for (int i = 0; i < 2000; ++i) SysLog("%s\n", body.c_str());
        });
    }
    for (auto& th : threads) th.join();
    const std::string log = ReadFile(root.Path(kSysLogPath));
    EXPECT_LE(log.size(), kSysLogMaxSize);
    ASSERT_GT(log.size(), kSysLogKeep / 2);
    size_t pos = log.find('\n') + 1, whole = 0;
    while (pos < log.size()) {
        const size_t end = log.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = log.substr(pos, end - pos);
        ASSERT_EQ(line.size(), 199u);
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos);
        pos = end + 1;
        ++whole;
    }
    EXPECT_GT(whole, 1000u);
}
