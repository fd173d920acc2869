// Raw captures of a port's traffic to the card: the banner, the whole receive
// stream once the capture is flushed, every write in order, the 2 MB stop.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "devices/serial.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"

namespace {
constexpr int kPort = 3;

// Runs one port against plain files below the test's root. The port record is global, so it is put
// back afterwards for the tests that follow.
class SerialCaptureTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // Saved before the first assertion: gtest calls TearDown even when SetUp fails, and
        // TearDown writes this copy back.
        saved_ = G_Serial[kPort];
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        // The port's device is a plain file: what is written lands in it.
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("/dev/out"), ""));
        ASSERT_TRUE(FileOpen("/dev/out", kSlotSerial0 + kPort, kFileWrite, nullptr));
        // A func other than 0 makes the port active; the disabled-port test sets it to 0.
        G_Serial[kPort].func = 4;
        G_Serial[kPort].fileSlot = kSlotSerial0 + kPort;
        G_Serial[kPort].fpMsgParse = nullptr;
        // Empties the receive ring, so that no bytes from an earlier test get into a capture.
        SerialResetSlot(kPort, 0);
    }
    void TearDown() override {
        G_Serial[kPort] = saved_;
        SerialResetSlot(kPort, 0);
        FilesTest::TearDown();
    }
    std::string Rx() { return testsupport::ReadFile(root_.Path("/media/card/SERIAL_3RX.QSR")); }
    std::string Tx() { return testsupport::ReadFile(root_.Path("/media/card/SERIAL_3TX.QSR")); }
    // The ring is flushed after every piece, so the capture has to be complete without any reader
    // having taken the bytes.
    static void Put(const std::string& s) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size()));
        SerialFlushRx(kPort);
    }
    SERIAL_PORT saved_;
};

// Repeatable bytes, so that a lost or swapped piece shows: seed 7 starts 0, 17, 33. Zero bytes
// occur, so the text must be handled by length.
std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) >> 3);
    return s;
}

TEST_F(SerialCaptureTest, BannerThenTheWholeReceiveStreamAfterAnOrderlyEnd) {
    // These bytes came before the capture was opened and must not appear in it; the banner is
    // checked to be the last thing in the file.
    Put("before the capture");
    OpenSerialCapture(kPort);
    EXPECT_EQ(G_Serial[kPort].rxLogOn, 1);
    EXPECT_EQ(G_Serial[kPort].txLogOn, 1);
    const std::string log = Log();
    EXPECT_NE(log.find("INFO: Serial Port 3 Logging Raw Rx Data to /media/card/SERIAL_3RX.QSR\n"), std::string::npos);
    EXPECT_NE(log.find("INFO: Serial Port 3 Logging Raw Tx Data to /media/card/SERIAL_3TX.QSR\n"), std::string::npos);

    // 71 stars and the LF make the 72 characters that the cuts below count on.
    const std::string stars(71, '*');
    const std::string banner = Rx();
    ASSERT_EQ(banner.substr(0, 72), stars + "\n");
    EXPECT_EQ(banner.substr(72, 40), "QXS Serial Port 3 Raw Data File Started:");
    EXPECT_EQ(banner.substr(banner.size() - 72), stars + "\n");
    EXPECT_EQ(Tx(), banner);

    // Over two wraps of the ring, in uneven pieces, then the orderly end.
    const std::string stream = Pattern(40000, 7);
    // 52 pieces, the last of 373 bytes; 777 is odd, so the pieces end at changing places in the
    // ring.
    for (size_t at = 0; at < stream.size(); at += 777) Put(stream.substr(at, 777));
    FlushSerialCaptures();
    EXPECT_EQ(Rx(), banner + stream);
    FlushSerialCaptures();  // nothing twice
    EXPECT_EQ(Rx(), banner + stream);

    // Reopening the port keeps what arrived before it.
    Put("tail");
    InitUartInt(kPort, 5);  // no device at this port's board path: the slot only
    FlushSerialCaptures();
    EXPECT_EQ(Rx(), banner + stream + "tail");
}

TEST_F(SerialCaptureTest, WritesAreCapturedInOrderAndNothingForADisabledPort) {
    OpenSerialCapture(kPort);
    const std::string banner = Tx();
    SerialWrite(kPort, reinterpret_cast<const uint8_t*>("ABC"), 3);
    SerialPrintf(kPort, "$%s,%d\r\n", "PMRRV", 42);
    EXPECT_EQ(Tx(), banner + "ABC$PMRRV,42\r\n");
    // The device gets the same bytes in the same order, without the banner.
    EXPECT_EQ(testsupport::ReadFile(root_.Path("/dev/out")), "ABC$PMRRV,42\r\n");

    // A disabled port sends nothing to the device and nothing to the capture, though the capture
    // is still open.
    G_Serial[kPort].func = 0;
    SerialWrite(kPort, reinterpret_cast<const uint8_t*>("X"), 1);
    SerialPrintf(kPort, "Y");
    EXPECT_EQ(Tx(), banner + "ABC$PMRRV,42\r\n");
    EXPECT_EQ(testsupport::ReadFile(root_.Path("/dev/out")), "ABC$PMRRV,42\r\n");
}

TEST_F(SerialCaptureTest, CapturesStopPastTwoMegabytes) {
    OpenSerialCapture(kPort);
    const std::string block = Pattern(kSerialRingSize, 3);
    const std::string write(60000, 'w');
    // The round limit ends the loop if a capture never stops, so that the check after it fails
    // instead of the test hanging.
    int rounds = 0;
    while (G_Serial[kPort].rxLogOn && ++rounds < 400) Put(block);
    EXPECT_EQ(G_Serial[kPort].rxLogOn, 0);
    const size_t rxSize = Rx().size();
    EXPECT_GT(rxSize, static_cast<size_t>(kSerialCaptureLimit));
    // The file may run past the limit, since the stop comes after a write; two rings are the most
    // it may be over.
    EXPECT_LE(rxSize, static_cast<size_t>(kSerialCaptureLimit) + 2 * kSerialRingSize);
    // Once stopped, neither new input nor a flush may make the file grow.
    Put(block);
    FlushSerialCaptures();
    EXPECT_EQ(Rx().size(), rxSize);

    rounds = 0;
    // At 60000 bytes a write, about 35 writes reach the limit, well inside the 400 rounds.
    while (G_Serial[kPort].txLogOn && ++rounds < 400)
        SerialWrite(kPort, reinterpret_cast<const uint8_t*>(write.data()), static_cast<int32_t>(write.size()));
    EXPECT_EQ(G_Serial[kPort].txLogOn, 0);
    const size_t txSize = Tx().size();
    EXPECT_GT(txSize, static_cast<size_t>(kSerialCaptureLimit));
    EXPECT_LE(txSize, static_cast<size_t>(kSerialCaptureLimit) + 2 * write.size());
}

}  // namespace
