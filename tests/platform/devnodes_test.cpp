// Stand-in device nodes: a sequenced-packet socket at the mapped device path
// keeps every message whole, as the board's SPI driver returns whole frames.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/devnodes.h"
#include "platform/paths.h"
#include "tests/support/test_support.h"

using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {
// The returned pointer is turned into a std::string before the local buffer goes out of scope, so
// callers hold a copy that outlives this call.
std::string Mapped(const char* path) {
    char out[512];
    return PlatformPath(path, out, sizeof out);
}
}  // namespace

TEST(DevNodes, EveryReadReturnsOneWholeFrameWhateverIsQueued) {
    TempRoot root;
    DevNodePeer peer;
    ASSERT_EQ(peer.Listen(kSpiNodePath), 1);
    // With O_NONBLOCK the read on the still empty node below returns -1 with EAGAIN at once; a
    // blocking descriptor would hang the test there.
    int fd = PlatformOpenDevice(Mapped(kSpiNodePath).c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(peer.Accept(1000), 1);

    uint8_t buf[1024];
    EXPECT_EQ(read(fd, buf, sizeof buf), -1);  // nothing yet: non-blocking
    EXPECT_EQ(errno, EAGAIN);

    // All three frames are queued before the first read. The first two make 516 + 720 = 1236
    // bytes, more than the 1024 of buf, so a byte stream would fill the buffer at once, while
    // whole messages give 516, 720 and 516. The differing fill bytes show which frame arrived.
    std::vector<uint8_t> a(516, 0xA5), b(720, 0x5A), c(516, 0x11);
    ASSERT_EQ(peer.Send(a.data(), a.size()), 1);
    ASSERT_EQ(peer.Send(b.data(), b.size()), 1);
    ASSERT_EQ(peer.Send(c.data(), c.size()), 1);
    EXPECT_EQ(read(fd, buf, sizeof buf), 516);
    EXPECT_EQ(buf[515], 0xA5);
    EXPECT_EQ(read(fd, buf, sizeof buf), 720);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(read(fd, buf, sizeof buf), 516);
    EXPECT_EQ(buf[0], 0x11);

    // A write from the display reaches the device end as one message.
    ASSERT_EQ(write(fd, "BL", 2), 2);
    EXPECT_EQ(peer.Receive(buf, sizeof buf, 1000), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 2), "BL");

    // The display going away is seen by the device end.
    close(fd);
    EXPECT_EQ(peer.Receive(buf, sizeof buf, 1000), -1);
    EXPECT_FALSE(peer.Connected());
}

TEST(DevNodes, ARegularFileOpensAsUsual) {
    TempRoot root;
    PlatformMakeDirs("/dev");
    WriteFile(Mapped("/dev/qx4_duartio"), "\x40");
    int fd = PlatformOpenDevice(Mapped("/dev/qx4_duartio").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    char c = 0;
    EXPECT_EQ(read(fd, &c, 1), 1);
    EXPECT_EQ(c, 0x40);
    close(fd);
    // O_RDONLY creates nothing, so a missing node is an error and not a new empty file.
    EXPECT_EQ(PlatformOpenDevice(Mapped("/dev/none").c_str(), O_RDONLY), -1);
}

TEST(DevNodes, I2cOperationsReachTheStandInBootLoader) {
    TempRoot root;
    EXPECT_EQ(PlatformI2cOpen(kI2cNodePath), -1);  // no boot loader yet
    StandInBootLoader loader;
    ASSERT_EQ(loader.Start(), 1);
    int fd = PlatformI2cOpen(kI2cNodePath);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(PlatformI2cSetSlave(fd, 0x3A), 0);
    const uint8_t data[3] = {0xFF, 0x38, 0x01};
    EXPECT_EQ(PlatformI2cWrite(fd, data, 3), 3);
    uint8_t status = 0;
    EXPECT_EQ(PlatformI2cRead(fd, &status, 1), 1);
    EXPECT_EQ(status, 0x20);
    // Reads count from 1 and one is already done, so the next read gets 0x05. The call still
    // returns 1: the failure travels in the status byte, not in the return value.
    loader.FailAtRead(2, 0x05);
    EXPECT_EQ(PlatformI2cRead(fd, &status, 1), 1);
    EXPECT_EQ(status, 0x05);
    PlatformI2cClose(fd);
    const auto ops = loader.Ops();
    // One slave selection, one write and two reads make four entries; opening and closing leave
    // none.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, 'S');
    EXPECT_EQ(ops[0].bytes, std::vector<uint8_t>{0x3A});
    EXPECT_EQ(ops[1].kind, 'W');
    EXPECT_EQ(ops[1].bytes, std::vector<uint8_t>(data, data + 3));
    EXPECT_EQ(ops[2].kind, 'R');
    EXPECT_EQ(PlatformI2cWrite(-1, data, 3), -1);
}

TEST(DevNodes, SimulatorCommandWithoutASimulatorReportsFailure) {
    TempRoot root;
    // Failure is 0 for these two calls, unlike the -1 of the device calls above.
    EXPECT_EQ(PlatformIopSimCommand("press 1"), 0);
    EXPECT_EQ(PlatformIopSimForwardKey(0xFFBE, 1), 0);
}
