#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/syslog.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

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
