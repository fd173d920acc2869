// The port set-up on pseudo-terminals linked at the board's device paths in a
// temporary root: each device kind's speed (read back from the line), framer,
// parser and log line; ports that stay closed; raw captures on request; the
// road from the device's bytes to the parser; a device that hangs up.
#include <gtest/gtest.h>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/vectornav.h"
#include "core/cfgfile.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/protocols.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "platform/paths.h"
#include "autopilot/ap_control.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"
#include "tools/fadec_sim/fadec_frame.h"
#include "tools/pty_link.h"

namespace {
// Indexed by port number, which does not follow the device names: port 0 is ttyS2 and port 3 is
// ttyS0. The hang-up test depends on port 1 being /dev/ttyS1 when it counts log lines by path.
const char* const kPaths[kSerialUartCount] = {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttySPI0", "/dev/ttyS0", "/dev/ttySPI1"};

// A global because a parser is a plain function pointer and can carry no test object. SetUp
// empties it, so messages of one test do not count in the next.
std::vector<std::string> g_messages;
// Has the parser's signature, so a test can put it in fpMsgParse in place of the real one. It
// copies exactly `length` bytes, so the stored text does not depend on a terminating zero or on
// the buffer being left alone afterwards.
void Collect(uint8_t* msg, int32_t length, int32_t) { g_messages.emplace_back(reinterpret_cast<char*>(msg), length); }

// Gives each port a pseudo-terminal under the temporary root. A test sets the kinds in G_Serial,
// calls InitSerialPorts, then plays the device through the pty's master side. Received bytes need
// two steps: DispatchDue moves them from the line into the port's receive buffer, and
// PollSerialFramers cuts messages out of it for the parser.
class SerialSetupTest : public FilesTest {
protected:
    // Can run more than once in a test: the table of kinds calls TearDown and SetUp for each row.
    // The links need /dev to exist in the root, so the directories are made before the ptys.
    void SetUp() override {
        FilesTest::SetUp();
        ResetSerialState();
        ResetNetState();
        ResetAhrsState();
        ResetEngineState();
        ResetEnginePagesState();
        ResetNVRamState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
        for (int p = 0; p < kSerialUartCount; ++p) {
            ptys_[p] = std::make_unique<PtyLink>(root_.Path(kPaths[p]));
            ASSERT_TRUE(ptys_[p]->ok()) << ptys_[p]->error();
            // Kind 0 is logged as disabled and leaves the port closed, so a test opens just the
            // ports it gives a kind.
            G_Serial[p].func = 0;
        }
        g_messages.clear();
    }
    void TearDown() override {
        FilesTest::TearDown();  // closes the slots before the ptys go
        for (auto& p : ptys_) p.reset();
        ResetSerialState();
        ResetNetState();
        ResetAhrsState();
        ResetEngineState();
        ResetEnginePagesState();
        ResetNVRamState();
    }
    // Device to display: bytes into the port's pty, through the dispatcher.
    void Send(int port, const std::string& bytes) {
        ASSERT_TRUE(WriteAll(ptys_[port]->master(), bytes.data(), bytes.size(), 2000));
        // Passes until the receive buffer holds as many bytes as were sent. The limit of 200
        // passes turns lost bytes into a failed check in the test instead of a hang.
        for (int pass = 0; pass < 200 && SerialRxCount(port) < static_cast<int>(bytes.size()); ++pass) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0 + port), 100);
            DispatchDue();
        }
    }
    // Indexed by port like kPaths and owned by the fixture. A test writes and reads as the device
    // through master(), and reads the display's line settings back through the Slave calls.
    std::unique_ptr<PtyLink> ptys_[kSerialUartCount];
};

// One row: the port and kind to set, and what InitSerialPorts must make of them. A null framer or
// parser is an expected value that is compared like the others, not a field left out.
struct KindCase {
    int port;
    int32_t kind;
    speed_t speed;  // 0: the port stays closed
    SerialFramerFn framer;
    SerialParseFn parser;
    const char* logLine;
};

TEST_F(SerialSetupTest, EachKindGetsItsSpeedFramerParserAndLogLine) {
    // The log text and the opening of the port are separate expectations. Kinds 7, 9 and 10 log a
    // speed while the port stays closed, 16 and 18 open it with neither framer nor parser, and 1
    // has a framer but no parser. Kinds 9 and 10 are disabled here because the engine link is off.
    // The log lines are matched to the space, uneven as their spacing is.
    const std::vector<KindCase> cases = {
        {1, 2, B4800, SerialFrameNmea, ParseNmeaMsg, "INFO: Serial Port:1, 4800 bps  NMEA@4800 \n"},
        {1, 44, B38400, SerialFrameNmea, ParseNmeaMsg, "INFO: Serial Port:1, 38400 bps  58302 QXS GPS \n"},
        {1, 19, B9600, SerialFrameNmea, ParseNmeaMsg, "INFO: Serial Port:1, 9600 bps  58301 QXS GPS \n"},
        {3, 4, B9600, SerialFrameNmea, ParseSl30Msg, "INFO: Serial Port:3, 9600 bps  SL-30 \n"},
        {4, 5, B57600, SerialFrameStxEtx, ParseArincMsg, "INFO: Serial Port:4, 57600 bps  ARINC \n"},
        {2, 22, B9600, SerialFrameNav, ParseAvaiationMsg, "INFO: Serial Port:2, 9600 bps  AVTN/AVTN \n"},
        {2, 30, B9600, SerialFrameNav, ParseAvaiationMsg, "INFO: Serial Port:2, 9600 bps AVTN/ICARUS\n"},
        {0, 1, B57600, FrameAhrs525Msg, nullptr, "INFO: Serial Port:0, 57600 bps   58212 XBOW AHRS  \n"},
        {0, 35, B115200, FrameVnMsg, ParseVnMsg, "INFO: Serial Port:0, 115200 bps   58210 QXS AHRS \n"},
        {0, 36, B9600, FrameAhrs500Msg, ParseAhrs500Msg, "INFO: Serial Port:0, 9600 bps   58211 XBOW AHRS \n"},
        {3, 16, B1200, nullptr, nullptr, "INFO: Serial Port:3, 1200 bps  GARMIN AT \n"},
        {3, 18, B2400, nullptr, nullptr, "INFO: Serial Port:3, 2400 bps  NORTHSTAR \n"},
        {3, 7, 0, nullptr, nullptr, "INFO: Serial Port:3, 9600 bps  TEST \n"},
        {2, 9, 0, nullptr, nullptr, "INFO: Serial Port:2, 9600 bps  DISABLED \n"},
        {2, 10, 0, nullptr, nullptr, "INFO: Serial Port:2, 19200 bps  DISABLED \n"},
        {4, 0, 0, nullptr, nullptr, "INFO: Serial Port:4, DISABLED\n"},
        {4, 37, 0, nullptr, nullptr, "INFO: Serial Port:4, DISABLED\n"},
        {4, 49, 0, nullptr, nullptr, "INFO: Serial Port:4, DISABLED\n"},
        {1, -3, 0, nullptr, nullptr, "INFO: Serial Port:1, DISABLED\n"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "port " << c.port << " kind " << c.kind);
        // Each row starts from closed slots, new ptys and reset state, so a port opened by the row
        // before cannot satisfy this one.
        TearDown();
        SetUp();
        // Counted before the set-up so that the check at the end of the row sees just the lines
        // this call added.
        const size_t linesBefore = Count(Log(), "INFO: Serial Port:");
        G_Serial[c.port].func = c.kind;
        G_Serial[c.port].baud = 5;  // the kind decides, not the stored index
        InitSerialPorts();
        EXPECT_EQ(G_Serial[c.port].fpFramer, c.framer);
        EXPECT_EQ(G_Serial[c.port].fpMsgParse, c.parser);
        EXPECT_NE(Log().find(c.logLine), std::string::npos) << Log();
        EXPECT_EQ(FileIsOpen(kSlotSerial0 + c.port), c.speed != 0 ? 1 : 0);
        // The line itself is asked, not the program's state: a port that was opened must have been
        // switched to raw mode, and one left closed must still have the pty's initial settings.
        EXPECT_EQ(ptys_[c.port]->SlaveIsRaw(), c.speed != 0);
        if (c.speed != 0) {
            EXPECT_EQ(ptys_[c.port]->SlaveSpeed(), c.speed);
        }
        // The ports without a kind are logged disabled and stay closed.
        for (int p = 0; p < kSerialUartCount; ++p)
            if (p != c.port) {
                EXPECT_EQ(FileIsOpen(kSlotSerial0 + p), 0) << p;
            }
        // One line for each of the five ports, disabled ones included.
        EXPECT_EQ(Count(Log(), "INFO: Serial Port:") - linesBefore, 5u);
    }
}

// Ports 2 and 1 both get an AHRS kind, but G_AhrsPort holds a single number. Port 1 is set up
// after port 2, so its number is the one that stays.
TEST_F(SerialSetupTest, PortsAreSetUpInTheirOrderAndTheLastAhrsPortWins) {
    G_Serial[2].func = 28;  // Dynon
    G_Serial[1].func = 36;  // set up last
    G_Serial[4].func = 27;
    InitSerialPorts();
    EXPECT_EQ(G_AhrsPort, 1);
    EXPECT_EQ(G_qxcuPort, 4);
    const std::string log = Log();
    // Each search starts at the previous hit, so a line that comes too early in the log is not
    // found and the order 0, 2, 3, 4, 1 is really tested.
    size_t at = 0;
    for (int port : {0, 2, 3, 4, 1}) {
        const size_t next = log.find("INFO: Serial Port:" + std::to_string(port) + ",", at);
        ASSERT_NE(next, std::string::npos) << port << "\n" << log;
        at = next;
    }
    EXPECT_NE(log.find("INFO: Serial Port:2, 115200 bps   DYNON AHRS \n"), std::string::npos) << log;
    // Port 2 lost G_AhrsPort to port 1 but is still set up at its own kind's speed.
    EXPECT_EQ(ptys_[2]->SlaveSpeed(), static_cast<unsigned>(B115200));
}

TEST_F(SerialSetupTest, FadecKindsOpenOnlyWithTheEngineLinkOn) {
    // The same kind 10 is logged as disabled and stays closed in the table of kinds, where this
    // state is not set. It must be set before InitSerialPorts, which decides on opening.
    G_modules[MOD_ENG].netState = 1;
    G_Serial[3].func = 10;
    InitSerialPorts();
    EXPECT_EQ(G_fadec.inUse, 1);
    EXPECT_EQ(G_fadec.kind, 10);
    EXPECT_EQ(G_Serial[3].fpFramer, FadecFramer);
    EXPECT_EQ(G_Serial[3].fpMsgParse, ParseFadecMsg);
    EXPECT_EQ(ptys_[3]->SlaveSpeed(), static_cast<unsigned>(B19200));
    EXPECT_NE(Log().find("INFO: Serial Port:3, 19200 bps  FADEC SBC-250 \n"), std::string::npos);
}

// An SBC-100 on port 1 at 9600: its frames, in pieces and after noise, reach
// the instrument values; without the engine link the kind stays off.
TEST_F(SerialSetupTest, FadecFramesFromThePortReachTheValues) {
    G_modules[MOD_ENG].netState = 1;
    G_Serial[1].func = 9;
    InitSerialPorts();
    EXPECT_EQ(G_fadec.kind, 9);
    EXPECT_EQ(ptys_[1]->SlaveSpeed(), static_cast<unsigned>(B9600));
    fadecframe::Values v;
    // The instrument value is kept in tenths: 2400 rpm in the frame is expected as 24000.
    v.rpm = 2400;
    v.engMode = 4;
    uint8_t frame[fadecframe::kFrameSize];
    fadecframe::Build(9, v, frame);
    const std::string bytes = "noise" + std::string(reinterpret_cast<char*>(frame), sizeof frame);
    // Pieces of 40 bytes put the noise and the start of the frame in the first write, so the
    // framer has to skip the five bytes of noise and join the pieces itself.
    for (size_t at = 0; at < bytes.size(); at += 40)
        ASSERT_TRUE(WriteAll(ptys_[1]->master(), bytes.data() + at, std::min<size_t>(40, bytes.size() - at), 2000));
    // Dispatch comes before the poll, since the framer sees just what has already been moved to
    // the receive buffer. The loop ends at the first accepted frame, which sets freshCount, or
    // after 2000 rounds.
    for (int i = 0; i < 2000 && G_fadec.freshCount == 0; ++i) {
        DispatchDue();
        PollSerialFramers();
        if (G_fadec.freshCount == 0) usleep(1000);
    }
    EXPECT_EQ(int32_t{G_instValue[RPM].value}, 24000);
    EXPECT_EQ(G_fadec.engMode, 4);
    EXPECT_EQ(G_fadec.freshCount, 40);

    // The port keeps kind 9 through these resets. With the link off, a second InitSerialPorts must
    // also take away the framer that the first one installed.
    ResetEngineState();
    ResetEnginePagesState();
    G_modules[MOD_ENG].netState = 0;
    InitSerialPorts();
    EXPECT_EQ(G_fadec.inUse, 0);
    EXPECT_EQ(G_Serial[1].fpFramer, nullptr);
}

TEST_F(SerialSetupTest, CapturesOpenForTheRequestedPortsOnly) {
    G_Serial[0].func = 1;
    G_Serial[3].func = 4;
    G_Serial[1].func = 2;
    // 0x09 is bit 0 plus bit 3, one bit for each port number; 0x80 is bit 7, beyond the last port,
    // 4. Port 1 has a kind but no bit, so a capture there would show that the kind alone starts
    // one.
    G_NVRam.serialCapture = 0x09 | 0x80;  // ports 0 and 3, and a bit of no port
    InitSerialPorts();
    // The bits of ports 0 and 3 are cleared once their captures are open, so the request is not
    // repeated at the next set-up. The bit that belongs to no port is left as it was.
    EXPECT_EQ(G_NVRam.serialCapture, 0x80);
    for (int p = 0; p < kSerialUartCount; ++p) {
        const bool want = p == 0 || p == 3;
        const std::string rx = "/media/card/SERIAL_" + std::to_string(p) + "RX.QSR";
        EXPECT_EQ(testsupport::Exists(root_.Path(rx.c_str())), want) << p;
        EXPECT_EQ(G_Serial[p].rxLogOn, want ? 1 : 0) << p;
        EXPECT_EQ(G_Serial[p].txLogOn, want ? 1 : 0) << p;
    }
}

TEST_F(SerialSetupTest, BaudIndexOutsideTheSpeedsOpensAt9600) {
    for (int32_t index : {4, 9, 10, 11, 99, -1}) {
        InitUartInt(1, index);
        EXPECT_EQ(ptys_[1]->SlaveSpeed(), static_cast<unsigned>(B9600)) << index;
    }
    InitUartInt(1, 0);
    EXPECT_EQ(ptys_[1]->SlaveSpeed(), static_cast<unsigned>(B115200));
    // Valid ports are 0 to 4. One above and one below must be turned away with a warning before
    // the number is used as an index.
    InitUartInt(6, 5);
    InitUartInt(-1, 5);
    EXPECT_NE(Log().find("WARNING: InitUartInt(6,5), Unhandled Port\n"), std::string::npos);
    EXPECT_NE(Log().find("WARNING: InitUartInt(-1,5), Unhandled Port\n"), std::string::npos);
    // The name tables are never read outside themselves.
    EXPECT_STREQ(SerialBaudName(99), "?");
    EXPECT_STREQ(SerialKindName(-7), "?");
    EXPECT_STREQ(SerialKindName(48), " AVTN/FADC1 ");
}

TEST_F(SerialSetupTest, BytesOfTheDeviceReachTheParserAndWritesTheDevice) {
    G_Serial[1].func = 14;
    G_Serial[3].func = 4;
    InitSerialPorts();
    // Replaced after InitSerialPorts, which sets fpMsgParse from the kind and would overwrite an
    // earlier choice.
    G_Serial[1].fpMsgParse = Collect;
    const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    // Five bytes of noise and the first 20 of the sentence, with no line end yet: the framer must
    // hold the part back until the rest arrives, and then deliver the sentence without the noise.
    Send(1, "noise" + rmc.substr(0, 20));
    PollSerialFramers();
    EXPECT_TRUE(g_messages.empty());
    Send(1, rmc.substr(20));
    PollSerialFramers();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], rmc);

    SerialPrintf(3, "$PMRRV%02d\r\n", 7);
    std::string got;
    char buf[64];
    for (int i = 0; i < 50 && got.size() < 11; ++i) {
        testsupport::WaitReadable(ptys_[3]->master(), 100);
        const ssize_t n = read(ptys_[3]->master(), buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
    EXPECT_EQ(got, "$PMRRV07\r\n");
}

// A boot-loader exchange on the adapter's port: the raw pair installed as the
// upgrade and the test pages install it; a reply longer than one message
// reaches the reader from its start, and a single flow-control byte after it
// is a reply of its own.
TEST_F(SerialSetupTest, RawReplyLongerThanAMessageReachesTheReaderFromItsStart) {
    G_Serial[4].func = 5;
    InitSerialPorts();
    G_Serial[4].fpFramer = SerialFrameRaw;
    G_Serial[4].fpMsgParse = SerialParseRaw;
    // The raw parser reports through this field: it stays 0 until a reply has been taken, then
    // holds the reply's length.
    G_Serial[4].msgParsed = 0;
    std::string reply = "B1";
    // Repeating digits after "B1" make a reply taken from any place but its start differ from the
    // expected text.
    for (int i = 0; reply.size() < 3000; ++i) reply += static_cast<char>('0' + i % 10);
    Send(4, reply);
    // The whole reply has to be waiting before the poll, so that the framer meets more than one
    // message's worth at once.
    ASSERT_EQ(SerialRxCount(4), 3000);
    PollSerialFramers();
    EXPECT_EQ(G_Serial[4].msgParsed, kSerialMsgMax);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(G_scratchBuf), kSerialMsgMax), reply.substr(0, kSerialMsgMax));
    // The terminator goes after a full message, so the scratch buffer needs room for kSerialMsgMax
    // + 1 bytes.
    EXPECT_EQ(G_scratchBuf[kSerialMsgMax], 0);
    // What exceeds one message is dropped. If it stayed, the next poll would hand it over as if it
    // were a new reply.
    EXPECT_EQ(SerialRxCount(4), 0);

    G_Serial[4].msgParsed = 0;
    Send(4, "\x11");  // XON
    PollSerialFramers();
    EXPECT_EQ(G_Serial[4].msgParsed, 1);
    EXPECT_EQ(G_scratchBuf[0], 0x11);
    // The earlier reply left '1' from "B1" in this byte, so the zero shows that a one-byte reply
    // is terminated as well.
    EXPECT_EQ(G_scratchBuf[1], 0);
}

TEST_F(SerialSetupTest, ADeviceThatHangsUpLeavesTheOtherPortsServed) {
    G_Serial[1].func = 14;
    G_Serial[3].func = 4;
    InitSerialPorts();
    G_Serial[3].fpMsgParse = Collect;
    ptys_[1]->Hangup();
    for (int pass = 0; pass < 20; ++pass) DispatchDue();
    // The hung-up port leaves the dispatcher after one bounded complaint.
    EXPECT_EQ(FileIsOpen(kSlotSerial0 + 1), 0);
    EXPECT_LE(Count(Log(), "/dev/ttyS1"), 5u) << Log();
    // If the dead descriptor were still watched, it would be reported ready on each pass and this
    // count would grow.
    const uint32_t ready = G_files[kSlotSerial0 + 1].readyCount;
    for (int pass = 0; pass < 20; ++pass) DispatchDue();
    EXPECT_EQ(G_files[kSlotSerial0 + 1].readyCount, ready);  // no busy loop
    for (int n = 0; n < 10; ++n) SerialPrintf(1, "x");       // writes fail quietly after five lines
    // The total for the whole test: up to five lines from the hang-up and up to five more from the
    // ten failed writes.
    EXPECT_LE(Count(Log(), "/dev/ttyS1"), 10u) << Log();

    Send(3, "$PMRRV21\r\n");
    PollSerialFramers();
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "$PMRRV21\r\n");
}

}  // namespace
