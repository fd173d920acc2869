// The pseudo-terminal of the serial feeder, the emulators and the serial
// tests: a write to a port whose program has closed it ends instead of
// spinning on the full queue.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/test_support.h"
#include "tools/pty_link.h"

TEST(PtyLink, WritesEndWhenTheProgramHasClosedThePort) {
    testsupport::TempRoot root;
    PtyLink pty(root.Path("ttyS1"));
    ASSERT_TRUE(pty.ok()) << pty.error();
    // The program opens the port raw, reads nothing and closes it.
    const int slave = open(root.Path("ttyS1").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(slave, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &t), 0);
    EXPECT_TRUE(pty.SlaveIsRaw());
    const std::string small(64, 'x');
    EXPECT_TRUE(WriteAll(pty.master(), small.data(), small.size(), 1000));
    close(slave);
    // More than the queue holds: refused within the bound.
    const std::string big(1 << 20, 'x');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteAll(pty.master(), big.data(), big.size(), 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
