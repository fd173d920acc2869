// The display link's core: addressing, the item table, the header checks, the
// gate in front of the handlers (sender and lengths) and sending on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "core/nvram.h"
#include "platform/net.h"
#include "platform/spawn.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"
#include "tests/support/test_support.h"

using testsupport::WaitReadable;

namespace {
// Runs the display link against a fixed identity, this display as unit 175 and its source as unit
// 176, and checks what the link accepts, refuses, counts and logs. Most tests hand built datagrams
// straight to the receive gate; the last two open real loopback sockets and pump DispatchDue until
// traffic arrives. The fixture puts one recording handler on every module, so g_handled shows
// which datagrams passed the gate. That list and the link's tables are globals, so SetUp resets
// them and tests that loop over cases clear the list themselves.
std::vector<std::string> g_handled;
// Copies the bytes, header included, so a test can compare the entry with the whole datagram after
// the receive buffer has been reused.
void Record(const uint8_t* d, int32_t n) { g_handled.emplace_back(reinterpret_cast<const char*>(d), static_cast<size_t>(n)); }

// The result stays in network byte order, as in ownIp, srcIp and sin_addr.s_addr, so it compares
// with them directly without htonl.
uint32_t Addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// The header's len field and the real payload size are separate arguments, so a test can make them
// disagree: len 65 with payload 64 is a 78-byte datagram announcing 65 bytes. The header takes the
// first 14 bytes, with the item type at offset 3.
std::string Datagram(int type, uint16_t len, uint32_t seq, size_t payload, uint8_t fill = 0) {
    std::string d(14 + payload, static_cast<char>(fill));
    NET_HEADER h{6, 3, 1, static_cast<uint8_t>(type), len, seq, 0};
    memcpy(d.data(), &h, sizeof h);
    return d;
}
// The pointer lives only as long as the string. Passing a temporary Datagram(...) works because it
// survives until the end of the full expression.
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

class NetLinkTest : public FilesTest {
protected:
    // Order matters: the units must be set before NetSetAddress derives the addresses from them,
    // and the statistics start from zero because the tests compare absolute counts.
    void SetUp() override {
        FilesTest::SetUp();
        ASSERT_GT(testsupport::UsePortOffset(), 0) << "no free port offset";
        memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
        G_NVRam.systemMode = SYSMODE_NORMAL;
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
        NetSetAddress();
        G_netStats = NET_STATS{};
        g_handled.clear();
        for (int id = 0; id < MODULE_COUNT; ++id) NetSetRxHandler(id, Record);
    }
    // Removes the recorder before the base fixture is torn down, so no later test finds Record
    // still installed.
    void TearDown() override {
        for (int id = 0; id < MODULE_COUNT; ++id) NetSetRxHandler(id, nullptr);
        FilesTest::TearDown();
    }
};

TEST_F(NetLinkTest, UnitsMapToLoopbackAddresses) {
    EXPECT_EQ(G_netAddr.ownIp, Addr("127.0.0.175"));
    EXPECT_EQ(G_netAddr.srcIp, Addr("127.0.0.176"));
    EXPECT_STREQ(G_netAddr.ownText, "127.0.0.175");
    EXPECT_STREQ(G_netAddr.srcText, "127.0.0.176");
    EXPECT_EQ(PlatformChildUnit(), 175);  // what the programs it starts are told
    EXPECT_EQ(NetUnitOf(Addr("127.0.0.179")), 179);
    EXPECT_EQ(NetUnitOf(Addr("127.0.0.180")), 0);
    EXPECT_EQ(NetUnitOf(Addr("127.0.0.1")), 0);
    for (const char* other : {"127.0.1.176", "128.0.0.176", "192.168.0.176", "0.0.0.0"})
        EXPECT_EQ(NetUnitOf(Addr(other)), 0) << other;
}

// The two units fail differently. An own unit outside the range falls back to 175, since the
// display needs an address, while a bad source unit leaves srcIp at 0.
TEST_F(NetLinkTest, OutOfRangeUnitsAreCorrectedOrRefused) {
    G_netAddr.ownUnit = 180;
    G_netAddr.srcUnit = 300;
    NetSetAddress();
    EXPECT_EQ(G_netAddr.ownUnit, 175);
    EXPECT_NE(Log().find("NET: IP:127.0.0.180 out-of-range, using 127.0.0.175\n"), std::string::npos) << Log();
    EXPECT_EQ(G_netAddr.srcIp, 0u);
    EXPECT_NE(Log().find("NET: source unit 300 out-of-range"), std::string::npos);
    // No source display: nothing counts as the source.
    EXPECT_FALSE(NetFromSource(&G_netItems[1]));
}

TEST_F(NetLinkTest, ItemTable) {
    struct Row {
        int type, len, slot, port;
    };
    // In each row with a socket, slot minus 28 equals port minus 50000: port 50009 gives slot 37.
    // Types 17 and 32 share slot 35, so one socket can carry several items. Type 28 has length 0
    // in the table because its length varies.
    for (const Row& r : {Row{1, 65, 28, 50000}, Row{2, 66, 29, 50001}, Row{3, 288, 31, 50003}, Row{9, 64, 37, 50009},
                         Row{17, 362, 35, 50007}, Row{24, 75, 39, 50011}, Row{27, 1278, 38, 50010},
                         Row{28, 0, 0, 0}, Row{32, 492, 35, 50007}, Row{43, 872, 36, 50008}, Row{0, 0, 0, 0}}) {
        SCOPED_TRACE(r.type);
        EXPECT_EQ(G_netItems[r.type].len, r.len);
        EXPECT_EQ(G_netItems[r.type].sockSlot, r.slot);
        EXPECT_EQ(G_netItems[r.type].port, r.port);
    }
    // This item has a length but no socket slot, so its size can be checked although the table
    // gives it no port of its own.
    EXPECT_EQ(G_netItems[kNetRemoteAhrsItem].len, 66);
    EXPECT_EQ(G_netItems[kNetRemoteAhrsItem].sockSlot, 0);
    EXPECT_EQ(G_netItems[32].txData, G_netPlanBuf);
}

TEST_F(NetLinkTest, SequenceCheckStoresEveryNumber) {
    NET_ITEM item{};
    item.rxSeq = 10;
    struct Step {
        uint32_t seq;
        bool newer;
    };
    // The steps share one item, so each is judged against the number before it. After 11, number 3
    // is not newer but is stored, which makes 4 newer; a sender that starts counting again is
    // therefore accepted from its second number on.
    for (const Step& s : {Step{10, false}, Step{11, true}, Step{3, false}, Step{4, true}}) {
        std::string d = Datagram(1, 65, s.seq, 65);
        EXPECT_EQ(NetIsNewer(U8(d), &item), s.newer) << s.seq;
        EXPECT_EQ(item.rxSeq, s.seq);
    }
    EXPECT_TRUE(NetCheckHeader(U8(Datagram(1, 65, 0, 65))));
    std::string bad = Datagram(1, 65, 0, 65);
    // Offset 1 holds 3 in a valid header; changing that byte alone is enough for refusal.
    bad[1] = 4;
    EXPECT_FALSE(NetCheckHeader(U8(bad)));
}

// A record registered for an item must hold the item: a smaller one is refused
// (the item keeps no destination, also after the table is filled again), and
// an item is taken only into a destination that holds the bytes.
TEST_F(NetLinkTest, RegistrationRefusesARecordSmallerThanItsItem) {
    struct Case {
        const char* what;
        int32_t type;
        size_t size;
        bool kept;
    };
    const Case cases[] = {
        {"air data, one byte short", kNetItemAirData, 64, false},
        {"air data, its length", kNetItemAirData, 65, true},
        {"VP-X frame, larger record", kNetItemVpx, 80, true},
        {"FIS-B status, shorter than the longest", kNetItemFisbStatus, 1277, false},
        {"FIS-B status, the longest", kNetItemFisbStatus, 1278, true},
        {"other display's attitude, short", kNetRemoteAhrsItem, 65, false},
        {"other display's attitude", kNetRemoteAhrsItem, 66, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> record(c.size + 16, 0xEE);  // 16 guard bytes past the record
        // The log accumulates over the cases, so only the text written after this point belongs to
        // the current one.
        const size_t logFrom = Log().size();
        NetSetItemData(c.type, record.data(), record.data(), c.size);
        NetInitItems();
        const NET_ITEM& item = G_netItems[c.type];
        EXPECT_EQ(item.rxData, c.kept ? record.data() : nullptr);
        const std::string log = Log().substr(logFrom);
        EXPECT_EQ(log.find("NET: item " + std::to_string(c.type) + " refused") != std::string::npos, !c.kept) << log;
        // The FIS-B status has no fixed length in the table, so the longest permitted one, 1278,
        // stands in for it.
        const size_t len = c.type == kNetItemFisbStatus ? 1278 : item.len;
        const std::vector<uint8_t> payload(len + 16, 0x5A);
        EXPECT_EQ(NetTakeItem(item, payload.data(), len), c.kept);
        EXPECT_EQ(NetTakeItem(item, payload.data(), c.size + 1), false) << "more than the record holds";
        const size_t taken = c.kept ? len : 0;
        // For a kept item exactly len bytes change, which also proves that the oversized take
        // above wrote nothing. With the 80-byte VP-X record, bytes 0 to 74 are 0x5A and the last 5
        // plus the 16 guard bytes stay 0xEE.
        for (size_t k = 0; k < record.size(); ++k)
            ASSERT_EQ(record[k], k < taken ? 0x5A : 0xEE) << "byte " << k;
        // The record is a local vector freed at the end of this pass, so the registration must go
        // first or the table would point at freed memory.
        NetSetItemData(c.type, nullptr, nullptr, 0);
    }
    NetInitItems();
}

TEST_F(NetLinkTest, GateAcceptsDisplaysOnlyAndExactLengths) {
    const uint32_t peer = Addr("127.0.0.176"), third = Addr("127.0.0.177"), own = Addr("127.0.0.175");
    struct Case {
        const char* what;
        int32_t module;
        std::string datagram;
        uint32_t sender;
        bool handled;
    };
    std::string vpxLong = Datagram(24, 75, 1, 75);
    vpxLong[14 + 7] = 67;  // 67 + 9 bytes: past the 75-byte frame
    std::string vpxOk = Datagram(24, 75, 1, 75);
    // 66 + 9 is 75, the largest value that still fits the frame.
    vpxOk[14 + 7] = 66;
    // Each refused row breaks one rule. The row without a link header is 79 bytes, the right size
    // for item 1 (14 + 65), so only its contents can refuse it. Own datagrams are refused on a
    // module port but accepted on the weather port.
    const std::vector<Case> cases = {
        {"valid from the source", MOD_AIR, Datagram(1, 65, 1, 65), peer, true},
        {"valid from a third display", MOD_AIR, Datagram(1, 65, 1, 65), third, true},
        {"foreign sender", MOD_AIR, Datagram(1, 65, 1, 65), Addr("127.0.0.1"), false},
        {"unit above the range", MOD_SYSTEM, Datagram(33, 36, 1, 36), Addr("127.0.0.180"), false},
        {"own address on a module port", MOD_AIR, Datagram(1, 65, 1, 65), own, false},
        {"own address on the weather port", MOD_WX, Datagram(27, 1278, 1, 1278), own, true},
        {"short datagram", MOD_AIR, Datagram(1, 65, 1, 64), peer, false},
        {"long datagram", MOD_AIR, Datagram(1, 65, 1, 66), peer, false},
        {"header length wrong", MOD_AIR, Datagram(1, 64, 1, 65), peer, false},
        {"not a link header", MOD_AIR, std::string(79, '\1'), peer, false},
        {"shorter than a header", MOD_AIR, std::string(10, '\6'), peer, false},
        {"unknown item type", MOD_AIR, Datagram(44, 0, 1, 0), peer, false},
        {"FIS-B status of its own length", MOD_ADSB, Datagram(28, 300, 1, 300), peer, true},
        {"FIS-B status too long", MOD_ADSB, Datagram(28, 1279, 1, 1279), peer, false},
        {"FIS-B status empty", MOD_ADSB, Datagram(28, 0, 1, 0), peer, false},
        {"VP-X frame past its end", MOD_VPX, vpxLong, peer, false},
        {"VP-X frame within", MOD_VPX, vpxOk, peer, true},
        {"item no handler applies", MOD_WX, Datagram(36, 5, 1, 5), peer, true},
    };
    for (const Case& c : cases) {
        g_handled.clear();
        EXPECT_EQ(NetReceive(c.module, U8(c.datagram), static_cast<int32_t>(c.datagram.size()), c.sender),
                  c.handled ? 1 : 0)
            << c.what;
        EXPECT_EQ(g_handled.size(), c.handled ? 1u : 0u) << c.what;
    }
    // These are totals over the whole table, so adding a row means adjusting them. They add up to
    // 11 against 12 refused rows: not every refusal raises a counter.
    EXPECT_EQ(G_netStats.foreign, 2u);
    EXPECT_EQ(G_netStats.badLength, 5u);
    EXPECT_EQ(G_netStats.badHeader, 3u);
    EXPECT_EQ(G_netStats.outOfRange, 1u);
    EXPECT_EQ(Count(Log(), "WARNING: NET: datagram from 127.0.0.1 on port 50000 dropped"), 1u) << Log();
}

TEST_F(NetLinkTest, EveryModulesHandlerOutlivesTheModuleRecordsBootValues) {
    // The start-up puts the module records back to their boot values after
    // the handlers are installed; a datagram still reaches each module's
    // handler, with no socket opened again.
    const uint32_t peer = Addr("127.0.0.176");
    for (const char* how : {"boot values", "link reset"}) {
        if (std::string(how) == "boot values")
            memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
        else
            ResetNetState();
        // The addresses are set again after either reset, the handlers are not: those that SetUp
        // installed must still be in place.
        NetSetAddress();
        g_handled.clear();
        const std::string d = Datagram(1, 65, 1, 65);
        // The same air data item is accepted for every module id, so the gate does not tie an item
        // type to a module.
        for (int id = 0; id < MODULE_COUNT; ++id)
            EXPECT_EQ(NetReceive(id, U8(d), static_cast<int32_t>(d.size()), peer), 1) << how << " module " << id;
        EXPECT_EQ(g_handled.size(), static_cast<size_t>(MODULE_COUNT)) << how;
    }
}

TEST_F(NetLinkTest, PlaybackKeepsOwnDatagramsAndTakesEverySender) {
    // Playback lifts the refusal of the display's own address and lets it count as the source. The
    // sender must still be a display unit.
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    const std::string d = Datagram(1, 65, 1, 65);
    EXPECT_EQ(NetReceive(MOD_AIR, U8(d), 79, Addr("127.0.0.175")), 1);
    EXPECT_TRUE(NetFromSource(&G_netItems[1]));
    EXPECT_EQ(NetReceive(MOD_AIR, U8(d), 79, Addr("127.0.0.1")), 0);  // still only displays
    G_NVRam.systemMode = SYSMODE_NORMAL;
    // Back in normal mode, unit 177 is handled but is not the source. NetFromSource follows the
    // sender of the item's latest accepted datagram, so the next one from 176 turns it true again.
    EXPECT_EQ(NetReceive(MOD_AIR, U8(d), 79, Addr("127.0.0.177")), 1);
    EXPECT_FALSE(NetFromSource(&G_netItems[1]));
    EXPECT_EQ(NetReceive(MOD_AIR, U8(d), 79, Addr("127.0.0.176")), 1);
    EXPECT_TRUE(NetFromSource(&G_netItems[1]));
}

TEST_F(NetLinkTest, OversizeItemIsCountedNotSentAndItsSequenceAdvances) {
    G_netItems[5].len = 1466;
    // All six attempts return 0 and still use up a sequence number, but the warning appears only
    // four times: logging stops before counting does.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(QXS_fileBroadcast(5), 0);
    EXPECT_EQ(G_netItems[5].txSeq, 6u);
    EXPECT_EQ(G_netStats.oversize, 6u);
    EXPECT_EQ(Count(Log(), "WARNING: Packet 5 Too Big !!!\n"), 4u);
}

TEST_F(NetLinkTest, SocketsOpenAndDatagramsTravelFromTheOwnUnitAddress) {
    for (int id = 0; id < MODULE_COUNT; ++id) ASSERT_EQ(NetOpenModuleSocket(id), 1) << id;
    EXPECT_TRUE(FileIsOpen(kSlotLinkFirst + 9));
    EXPECT_TRUE(FileIsOpen(kSlotAdsbLink));
    EXPECT_EQ(G_files[kSlotLinkFirst + 9].port, PlatformPort(50009));

    // A listener of its own on the system port, as another display has.
    int listener = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    // The link's own socket is already bound to this port; without SO_REUSEADDR the bind below
    // would fail.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(PlatformPort(50009));
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);

    memset(&G_netEvent, 0, sizeof G_netEvent);
    G_netEvent.msg.code = NET_EV_HDG_BUG;
    G_netEvent.msg.arg[0] = 123;
    EXPECT_EQ(QXS_fileBroadcast(kNetItemEvent), 1);
    EXPECT_EQ(G_netEvent.sentCode, NET_EV_HDG_BUG);
    ASSERT_TRUE(WaitReadable(listener, 10000));
    uint8_t buf[2000];
    sockaddr_in from{};
    socklen_t fl = sizeof from;
    ssize_t n = recvfrom(listener, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
    // Must be closed before the unicast send further down: with two sockets bound to one port, a
    // unicast datagram reaches just one of them, and it could be this listener.
    close(listener);
    ASSERT_EQ(n, 14 + 64);
    // Receivers recognise a display by its sender address, so the broadcast has to leave from the
    // unit's address and not from 127.0.0.1.
    EXPECT_EQ(from.sin_addr.s_addr, Addr("127.0.0.175"));
    EXPECT_EQ(buf[3], 9);
    // arg[0] sits 4 bytes into the payload, at offset 18 of the datagram; memcpy reads it without
    // needing alignment.
    int32_t arg0;
    memcpy(&arg0, buf + 14 + 4, 4);
    EXPECT_EQ(arg0, 123);
    EXPECT_EQ(G_netItems[9].txSeq, 1u);

    // The display's own broadcast comes back to its socket and is dropped
    // there; one from another display reaches the handler.
    for (int i = 0; i < 50 && G_files[kSlotLinkFirst + 9].readyCount == 0; ++i) {
        DispatchDue();
        usleep(1000);
    }
    EXPECT_TRUE(g_handled.empty());
    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in pa{};
    pa.sin_family = AF_INET;
    pa.sin_addr.s_addr = Addr("127.0.0.176");
    // Port 0 lets the system choose the sending port; only the address identifies the sender as
    // unit 176.
    bind(peer, reinterpret_cast<sockaddr*>(&pa), sizeof pa);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PlatformPort(50009));
    to.sin_addr.s_addr = Addr("127.0.0.175");
    std::string d = Datagram(9, 64, 1, 64);
    sendto(peer, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(peer);
    // Waits about 5 seconds at least before giving up, and ends as soon as the handler has run.
    for (int i = 0; i < 5000 && g_handled.empty(); ++i) {
        DispatchDue();
        usleep(1000);
    }
    ASSERT_EQ(g_handled.size(), 1u);
    EXPECT_EQ(g_handled[0], d);
    // Clears the file service hooks so that none outlives the test.
    G_fileHooks = FILE_SERVICE_HOOKS{};
}
// The weather servers run on this display: their status broadcast from its own
// address reaches both sockets on the weather port, and each hands it on.
TEST_F(NetLinkTest, OwnWeatherStatusIsHandledOncePerSocketOnItsPort) {
    // Both modules open a socket on port 50010, which is why one broadcast must be recorded twice.
    ASSERT_EQ(NetOpenModuleSocket(MOD_WX), 1);
    ASSERT_EQ(NetOpenModuleSocket(MOD_ADSB), 1);
    int sender = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    // Without SO_BROADCAST the system refuses to send to a broadcast address.
    setsockopt(sender, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    own.sin_addr.s_addr = Addr("127.0.0.175");
    ASSERT_EQ(bind(sender, reinterpret_cast<sockaddr*>(&own), sizeof own), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PlatformPort(50010));
    to.sin_addr.s_addr = Addr("127.255.255.255");
    const std::string d = Datagram(27, 1278, 1, 1278);
    ASSERT_EQ(sendto(sender, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(d.size()));
    close(sender);
    // Stops at the second datagram, so a slow machine has some 20 seconds while a normal run ends
    // at once.
    for (int i = 0; i < 20000 && g_handled.size() < 2; ++i) {
        DispatchDue();
        usleep(1000);
    }
    ASSERT_EQ(g_handled.size(), 2u);
    EXPECT_EQ(g_handled[0], d);
    EXPECT_EQ(g_handled[1], d);
    G_fileHooks = FILE_SERVICE_HOOKS{};
}
}  // namespace
