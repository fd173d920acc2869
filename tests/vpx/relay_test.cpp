// Item 24 through the display link's gate, in both roles: the display without
// the wire takes the controller's frames; the display with it writes only
// checked commands to the controller's port (a pty here), never a boot-loader
// switch and never during a replay.
#include <poll.h>
#include <unistd.h>

#include <memory>

#include "platform/paths.h"
#include "tests/vpx/vpx_fixture.h"
#include "tools/pty_link.h"
#include "vpx/vpx_link.h"

using namespace vpxtest;

namespace {

constexpr int kPort = 3;
constexpr int kSource = 176;

// Feeds item-24 datagrams into the network receiver as if unit 176 had sent them, and reads what
// comes out of the serial side.
class VpxRelayTest : public VpxTest {
protected:
    void SetUp() override {
        // The base goes first: it restores the module's defaults and sets up the link items, on
        // which the handler and addresses below build.
        VpxTest::SetUp();
        NetSetRxHandler(MOD_VPX, NetRxVpx);
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = kSource;
        NetSetAddress();
        G_netStats = NET_STATS{};
    }
    void TearDown() override {
        NetSetRxHandler(MOD_VPX, nullptr);
        VpxTest::TearDown();
    }
    // Builds the datagram by hand: a 14-byte header naming item 24 with 75 bytes, then the frame
    // padded with zeros to that size. The caller picks the sequence number, because the receiver
    // refuses one it has already taken.
    static int Send(const Bytes& frame, uint32_t seq) {
        Bytes d(14, 0);
        NET_HEADER h{6, 3, 1, 24, 75, seq, 0};
        std::memcpy(d.data(), &h, sizeof h);
        Bytes payload = frame;
        payload.resize(75, 0);
        d.insert(d.end(), payload.begin(), payload.end());
        return NetReceive(MOD_VPX, d.data(), static_cast<int32_t>(d.size()), NetUnitAddress(kSource));
    }
    // Polls five times for up to 50 ms and gathers the pieces, since a frame may arrive in several
    // reads. An empty result therefore means about a quarter of a second of silence.
    static Bytes ReadPort(PtyLink& pty) {
        Bytes got;
        for (int i = 0; i < 5; ++i) {
            pollfd pf{pty.master(), POLLIN, 0};
            if (poll(&pf, 1, 50) <= 0) continue;
            uint8_t buf[256];
            const ssize_t n = read(pty.master(), buf, sizeof buf);
            if (n > 0) got.insert(got.end(), buf, buf + n);
        }
        return got;
    }
};

TEST_F(VpxRelayTest, TheDisplayWithoutTheWireTakesTheControllersFrames) {
    G_modules[MOD_VPX].netMode = NET_RCV;
    G_modules[MOD_VPX].netState = 2;
    Bytes status(12, 0);
    status[1] = 50;
    EXPECT_EQ(Send(Frame(0x12, 0, 0, status), 1), 1);
    EXPECT_EQ(int{G_Vpx.status.totalCurrent}, 50);
    // An older sequence number is not taken again.
    status[1] = 60;
    // Sequence 1 again: even a repeat of the last number counts as old, so the 60 is not taken.
    Send(Frame(0x12, 0, 0, status), 1);
    EXPECT_EQ(int{G_Vpx.status.totalCurrent}, 50);
    // Garbage in the item: rejected by the check, nothing read past the frame.
    Bytes junk(75, 0xE7);
    junk[1] = 0x7E;
    // A length of 66 makes the frame 8 + 66 + 1 = 75 bytes, exactly the item, so the check byte is
    // the item's last byte.
    junk[7] = 66;
    Send(junk, 2);
    EXPECT_EQ(G_vpxCounters.badCheck, 1u);
}

TEST_F(VpxRelayTest, OnlyCheckedCommandsReachTheControllersPort) {
    ASSERT_TRUE(PlatformMakeDirs("/dev"));
    PtyLink pty(root_.Path(PtyLink::PortPath(kPort)));
    ASSERT_TRUE(pty.ok()) << pty.error();
    G_Serial[kPort].func = 23;
    InitUartInt(kPort, 1);
    // With the port set and the module transmitting, this display is the one that has the wire.
    G_vpxPort = kPort;
    G_modules[MOD_VPX].netMode = NET_TXD;
    G_modules[MOD_VPX].netState = 1;

    const Bytes power = Frame(0x13, 0, 0, {7, 1});
    Send(power, 1);
    // The padding to 75 bytes does not reach the port; the frame comes out cut to its own length.
    EXPECT_EQ(ReadPort(pty), power);
    EXPECT_EQ(G_vpxCounters.relayed, 1u);

    Bytes badCheck = Frame(0x13, 2, 0, {1, 0});
    // One flipped bit in the check byte; the command itself stays valid.
    badCheck.back() ^= 0x10;
    struct Refused {
        const char* name;
        Bytes frame;
    };
    // Each entry fails for one reason, and those built by Frame carry a correct check byte.
    const std::vector<Refused> refused = {
        {"bad check", badCheck},
        {"boot loader", Frame(0x10, 2, 0, {})},
        {"a status is no command", Frame(0x12, 0, 0, Bytes(12, 0))},
        {"a command of the wrong length", Frame(0x13, 0, 0, {7, 1, 1})},
        {"no header", Bytes{0x00, 0x7E, 0x13, 0x00, 0x00, 0x01, 0x00, 0x02, 7, 1, 0}},
    };
    // The numbers keep rising after the 1 used above, so a frame is refused for its content and
    // not as a repeat.
    uint32_t seq = 2;
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        Send(r.frame, seq++);
        EXPECT_TRUE(ReadPort(pty).empty());
    }
    EXPECT_EQ(G_vpxCounters.relayDropped, refused.size());

    // A replay never drives a live controller.
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    Send(power, seq++);
    EXPECT_TRUE(ReadPort(pty).empty());
    G_NVRam.systemMode = 0;
    EXPECT_EQ(G_vpxCounters.relayDropped, refused.size() + 1);
    EXPECT_EQ(G_vpxCounters.relayed, 1u);
    const std::string log = Log();
    // Six frames were dropped by now, five from the table and one during the replay, but five
    // warnings are expected.
    EXPECT_EQ(Count(log, "WARNING: VPX link frame"), 5u);
    EXPECT_NE(log.find("WARNING: VPX link frame 10/02 not sent to the VP-X: not a command\n"), std::string::npos) << log;
}

}  // namespace
