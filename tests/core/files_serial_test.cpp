// Serial slots on pseudo-terminals: the board's /dev/ttyS<n> under the test
// root is a link to the slave side; the test holds the master side.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"

using testsupport::WaitReadable;
using testsupport::WriteFile;

namespace {
constexpr uint32_t kSerialOptions = 0x362;  // read/write, nonblock open, no tty, dispatcher-served

// A pseudo-terminal whose slave side appears as a board device path.
struct Pty {
    int master = -1;
    Pty(const testsupport::TempRoot& root, const char* boardPath) {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) abort();
        PlatformMakeDirs("/dev");
        if (symlink(ptsname(master), root.Path(boardPath).c_str()) != 0) abort();
    }
    ~Pty() { close(master); }
};

std::vector<uint8_t> g_received;
int g_calls = 0;
void Collect(const uint8_t* data, int length) {
    ++g_calls;
    g_received.insert(g_received.end(), data, data + length);
}
}  // namespace

class SerialTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        g_received.clear();
        g_calls = 0;
    }
};

TEST_F(SerialTest, BaudIndexIsAppliedToTheLine) {
    struct Case {
        int index;
        speed_t speed;
    };
    const std::vector<Case> cases = {{0, B115200}, {1, B57600}, {2, B38400}, {3, B19200}, {4, B9600},
                                     {5, B9600},   {6, B4800},  {7, B2400},  {8, B1200},  {12, B9600}};
    Pty pty(root_, "/dev/ttyS1");
    for (const Case& c : cases) {
        ASSERT_EQ(FileOpenSerial("/dev/ttyS1", c.index, kSlotSerial0 + 1, kSerialOptions, Collect), 1) << c.index;
        termios t{};
        ASSERT_EQ(tcgetattr(FileGetFd(kSlotSerial0 + 1), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed) << c.index;
        EXPECT_EQ(cfgetispeed(&t), c.speed) << c.index;
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_TRUE(fcntl(FileGetFd(kSlotSerial0 + 1), F_GETFL) & O_NONBLOCK);
    }
}

TEST_F(SerialTest, EveryByteValuePassesBothWays) {
    Pty pty(root_, "/dev/ttyS2");
    const int slot = kSlotSerial0 + 2;
    ASSERT_EQ(FileOpenSerial("/dev/ttyS2", 0, slot, kSerialOptions, Collect), 1);
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);

    // Device to display, through the dispatcher and the slot's callback.
    ASSERT_EQ(write(pty.master, all.data(), all.size()), 256);
    for (int pass = 0; pass < 100 && g_received.size() < all.size(); ++pass) {
        ASSERT_TRUE(WaitReadable(FileGetFd(slot), 2000));
        DispatchDue();
    }
    EXPECT_EQ(g_received, all);
    EXPECT_GE(G_files[slot].readyCount, 1u);

    // Display to device.
    EXPECT_EQ(FileWrite(slot, all.data(), all.size()), 256);
    std::vector<uint8_t> got;
    while (got.size() < all.size() && WaitReadable(pty.master, 2000)) {
        uint8_t buf[512];
        ssize_t n = read(pty.master, buf, sizeof buf);
        ASSERT_GT(n, 0);
        got.insert(got.end(), buf, buf + n);
    }
    EXPECT_EQ(got, all);
}

TEST_F(SerialTest, MissingDeviceLeavesTheSlotInErrorWithoutADescriptor) {
    const int slot = kSlotSerial0 + 3;
    EXPECT_EQ(FileOpenSerial("/dev/ttyS3", 4, slot, kSerialOptions, Collect), 0);
    EXPECT_EQ(G_files[slot].flags, kFileError);
    EXPECT_EQ(FileIsOpen(slot), 0);
    EXPECT_EQ(FileGetFd(slot), -1);
    // The port's driver writes on: each refused write names the missing device.
    const uint8_t byte = 0x55;
    EXPECT_EQ(FileWrite(slot, &byte, 1), 0);
    EXPECT_NE(Log().find("FILE: write not OK or not write mode -- 7 (/dev/ttyS3) 10\n"), std::string::npos) << Log();
    EXPECT_EQ(FileOpenSerial("/dev/ttyS3", 4, 95, kSerialOptions, Collect), 0);
    EXPECT_NE(Log().find("FILE: could not read file 95, out of range\n"), std::string::npos);
}

TEST_F(SerialTest, ALineThatCannotBeSetUpIsReportedAsFailure) {
    // A plain file is no terminal: the line settings cannot be applied.
    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    ASSERT_TRUE(WriteFile(root_.Path("/dev/ttyS4"), ""));
    const int slot = kSlotSerial0 + 4;
    EXPECT_EQ(FileOpenSerial("/dev/ttyS4", 4, slot, kSerialOptions, Collect), 0);
    EXPECT_EQ(FileIsOpen(slot), 0);
    EXPECT_EQ(FileGetFd(slot), -1);
    EXPECT_NE(Log().find("FILE: options? (/dev/ttyS4)\n"), std::string::npos);
}
