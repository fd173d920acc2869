// Two displays as processes on loopback: units 175 and 176, each in its own
// root with its own simulated I/O processor, on one port offset. What one
// display's pilot does reaches the other over the display link; the same
// datagrams from an address that is no display's change nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.h"
#include "core/netlink.h"
#include "engine/engine.h"
#include "tests/app/link_fixture.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::ProcessTestLock;
using cockpitrun::WaitForPath;
using cockpitrun::WaitForText;
using testsupport::Exists;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;

namespace {

using namespace linkfixture;

using testsupport::Count;

// A link datagram of item type with the payload, sent from a loopback address
// that is no display's to the link's broadcast address.
void SendForeign(int offset, int port, uint8_t type, const void* payload, uint16_t length, uint32_t seq) {
    std::vector<uint8_t> d(kNetHeaderSize + length);
    NET_HEADER h{6, 3, 1, type, length, seq, 0};
    memcpy(d.data(), &h, sizeof h);
    memcpy(d.data() + kNetHeaderSize, payload, length);
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = Addr("127.0.0.9");
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port + offset));
    to.sin_addr.s_addr = Addr("127.255.255.255");
    EXPECT_EQ(sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(d.size()));
    close(s);
}

void SendForeignEvent(int offset, int32_t code, int32_t a0, int32_t a1, uint32_t seq) {
    NET_EVENT_MSG m{};
    m.code = code;
    m.arg[0] = a0;
    m.arg[1] = a1;
    m.apply = 1;
    SendForeign(offset, 50009, kNetItemEvent, &m, sizeof m, seq);
}

// Asks the transfer server of a running display for a line from a loopback
// address; everything it answers until it closes (bounded).
std::string AskTransfer(const char* from, const char* server, int port, const std::string& line) {
    const int s = ConnectFrom(from, server, port);
    if (s < 0) return "";
    std::string reply = Transfer(s, line);
    close(s);
    return reply;
}

TEST(LinkProcess, TwoDisplaysShareWhatThePilotDoesAndNothingElse) {
    if (!Exists(kSimBin) || !Exists(kNvTool)) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    const int offset = FreeOffset();
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    LinkWatch watch(offset);
    ASSERT_TRUE(watch.ok());

    // 175 measures the air data and sends it; 176 takes it from the link. 176
    // has a two-knob panel: the main knob turns the baro, the left one the
    // heading bug (the factory knob functions).
    Display d175(175, 176, NET_TXD, {});
    Display d176(176, 175, NET_RCV, {"systemType=2"});
    ASSERT_TRUE(d175.Start(env, {}));
    ASSERT_TRUE(WaitForText(d175.log(), "PAGE: InitScreenConfig(40)", kBoundMs)) << LogText(d175.root);
    ASSERT_TRUE(d176.Start(env, {"--knobs=2"}));
    ASSERT_TRUE(WaitForText(d176.log(), "PAGE: InitScreenConfig(40)", kBoundMs)) << LogText(d176.root);
    for (Display* d : {&d175, &d176}) {
        ASSERT_TRUE(WaitForText(d->heartbeat(), "i", kBoundMs)) << d->unit;
        EXPECT_EQ(ReadFile(d->heartbeat()).find('x'), std::string::npos) << d->unit;
    }

    // "I AGREE" on 175 takes 176 off its start-up page too.
    d175.Send("press 3 0.3");
    EXPECT_TRUE(WaitForText(d176.heartbeat(), "x", kBoundMs)) << LogText(d176.root);
    EXPECT_TRUE(WaitForText(d175.heartbeat(), "x", kBoundMs)) << LogText(d175.root);
    EXPECT_GE(watch.events(175, NET_EV_STARTUP_ACCEPTED), 1);

    // The baro turned on 176 shows in 175's air data. The baro knob acts from
    // 6 s after the start, once the baro is restored ("BARO: " in the log);
    // 60 of 175's air-data datagrams, at most one every 67 ms, take longer
    // than the rest of that.
    ASSERT_TRUE(WaitForText(d176.log(), "BARO: ", kBoundMs)) << LogText(d176.root);
    const int airAtBaro = watch.airCount();
    ASSERT_TRUE(watch.WaitFor([&] { return watch.airCount() > airAtBaro + 60; })) << LogText(d175.root);
    const int32_t baroBefore = watch.airBaro();
    const int32_t baro = baroBefore + 5 * 10;  // thousandths of inHg per detent
    d176.Send("turn 0 5");
    ASSERT_TRUE(watch.WaitFor([&] {
        return watch.events(176, NET_EV_BARO) > 0 && watch.lastEvent(176, NET_EV_BARO).arg[0] == baro &&
               watch.airBaro() == baro;
    })) << "175 sends " << watch.airBaro() << ", 176 set " << watch.lastEvent(176, NET_EV_BARO).arg[0]
        << ", wanted " << baro;

    // A saved autopilot setting (EFIS, AP/FD, SETTINGS, MIN SPD, then three
    // detents of the main knob): in 175's settings file at once.
    const int32_t minBefore = std::stoi(d176.Get("apMinSpd")[0]);
    for (const char* key : {"4", "5", "2", "4"}) {
        d176.Send(std::string("press ") + key + " 0.3");
        // The next key only after this one's frames have all been sent (the
        // display takes them in order, however late): 175's air data marks
        // the time passing.
        const int sent = watch.airCount();
        ASSERT_TRUE(watch.WaitFor([&] { return watch.airCount() > sent + 10; }));
    }
    d176.Send("turn 0 3");
    ASSERT_TRUE(watch.WaitFor([&] {
        return watch.events(176, NET_EV_AP_SPEED_LIMITS) > 0 &&
               watch.lastEvent(176, NET_EV_AP_SPEED_LIMITS).arg[0] == minBefore + 3;
    })) << LogText(d176.root);
    const int32_t minSpd = minBefore + 3;
    EXPECT_TRUE(d175.WaitSetting("apMinSpd", minSpd, kBoundMs)) << d175.Get("apMinSpd")[0];

    // The heading bug turned on 176 (from what 175 gave it when the start-up
    // page was accepted): in 175's settings file after its periodic save.
    const int32_t hdgBefore =
        watch.events(175, NET_EV_HDG_BUG) > 0 ? watch.lastEvent(175, NET_EV_HDG_BUG).arg[0] : 0;
    const int32_t hdg = (hdgBefore + 7) % 360;
    d176.Send("turn 1 7");
    ASSERT_TRUE(watch.WaitFor([&] {
        return watch.events(176, NET_EV_HDG_BUG) > 0 && watch.lastEvent(176, NET_EV_HDG_BUG).arg[0] == hdg;
    })) << LogText(d176.root);
    EXPECT_TRUE(d175.WaitSetting("hdgBug", hdg, kSaveBoundMs)) << d175.Get("hdgBug")[0];

    // The same events and a date from 127.0.0.9 are dropped and change nothing.
    SendForeignEvent(offset, NET_EV_BARO, baro + 300, 0, 1000000);
    SendForeignEvent(offset, NET_EV_HDG_BUG, (hdg + 90) % 360, 0, 1000001);
    SendForeignEvent(offset, NET_EV_AP_SPEED_LIMITS, minSpd + 5, 200, 1000002);
    DATE_TIME date{2031, 5, 0, 5, 12, 0, 0, 1935835200, 0};
    SendForeign(offset, 50009, 33, &date, sizeof date, 1000003);
    const std::string dropped = "WARNING: NET: datagram from 127.0.0.9 on port 50009 dropped, not a display";
    for (Display* d : {&d175, &d176}) {
        ASSERT_TRUE(watch.WaitFor([&] { return Count(ReadFile(d->log()), dropped) >= 4; })) << LogText(d->root);
    }
    // A foreign speed limit would have been written at once.
    for (const std::string& v : d175.Get("apMinSpd")) EXPECT_EQ(v, std::to_string(minSpd));
    // Air data sent after the drops still carries the pilot's baro.
    const int air = watch.airCount();
    ASSERT_TRUE(watch.WaitFor([&] { return watch.airCount() > air + 5; }));
    EXPECT_EQ(watch.airBaro(), baro);
    // A change from 176 makes 175 write its settings at once: they hold 176's
    // values, none of the foreign ones.
    d176.Send("turn 0 1");
    ASSERT_TRUE(watch.WaitFor([&] { return watch.lastEvent(176, NET_EV_AP_SPEED_LIMITS).arg[0] == minSpd + 1; }));
    ASSERT_TRUE(d175.WaitSetting("apMinSpd", minSpd + 1, kBoundMs)) << d175.Get("apMinSpd")[0];
    for (const std::string& v : d175.Get("hdgBug")) EXPECT_EQ(v, std::to_string(hdg));
    for (Display* d : {&d175, &d176}) {
        const std::string text = LogText(d->root);
        EXPECT_EQ(text.find("INFO: Setting System Time: 2031"), std::string::npos) << text;
    }

    // The transfer server of the running 175 sends a product file byte-exact
    // to the other display and nothing to an address that is no display's.
    std::string product(50000, '\0');
    for (size_t i = 0; i < product.size(); ++i) product[i] = static_cast<char>((i * 7919u) >> 3);
    for (const char* dir : {"wx", "wx/xm", "wx/xm/srv"}) mkdir(d175.root.Path(dir).c_str(), 0755);
    ASSERT_TRUE(WriteFile(d175.root.Path("wx/xm/srv/p.bin"), product));
    const std::string ask = "XFER /home/root/wx/xm/srv/p.bin\n";
    const std::string reply = AskTransfer("127.0.0.176", "127.0.0.175", 31023 + offset, ask);
    ASSERT_EQ(reply.size(), 4 + product.size()) << LogText(d175.root);
    uint32_t size = 0;
    memcpy(&size, reply.data(), 4);
    EXPECT_EQ(size, product.size());
    EXPECT_TRUE(reply.compare(4, std::string::npos, product) == 0);
    EXPECT_EQ(AskTransfer("127.0.0.9", "127.0.0.175", 31023 + offset, ask), "");
    EXPECT_TRUE(WaitForText(d175.log(), "WARNING: XFER Server refused client 127.0.0.9, not a display", kBoundMs));

    d176.Stop();
    d175.Stop();
}

// The fuel totals of FUEL_COMP (used, remaining, valid flag) in the last
// engine item (3) seen; false before one came from 175.
bool LastFuelTotals(cockpitrun::LinkItemWatch& watch, int32_t* used, int32_t* rem, int8_t* valid) {
    const std::vector<uint8_t> d = watch.Last(3);
    if (d.size() != kEngLinkSize || watch.LastSender(3) != "127.0.0.175") return false;
    const uint8_t* e = d.data() + (FUEL_COMP - kEngLinkFirst) * kEngLinkEntrySize;
    memcpy(used, e, 4);
    memcpy(rem, e + 4, 4);
    *valid = static_cast<int8_t>(e[8]);
    return true;
}

// Both displays hold 12.3 gal used and 45.6 gal remaining; 175 measures the
// engine and sends its values, 176 takes them from the link and starts
// first. From its start 175 sends the stored totals as valid, and after both
// have run and stopped each still holds its totals in both settings copies.
TEST(LinkProcess, APairKeepsBothDisplaysFuelTotalsAcrossTheirStarts) {
    if (!Exists(kSimBin) || !Exists(kNvTool)) GTEST_SKIP() << "tools/iop_sim or tools/nvram_tool is not built";
    ProcessTestLock lock;
    const int offset = FreeOffset();
    ASSERT_GT(offset, 0) << "no free port offset";
    const std::vector<std::string> env = {"COCKPIT_PORT_OFFSET=" + std::to_string(offset)};
    LinkWatch watch(offset);
    ASSERT_TRUE(watch.ok());
    cockpitrun::LinkItemWatch items(50003 + offset);  // the engine module's port
    ASSERT_TRUE(items.ok());
    const std::vector<std::string> totals = {"galsUsed=123", "galsRem=456"};
    Display d175(175, 176, NET_TXD, totals);
    Display d176(176, 175, NET_RCV, totals);
    for (Display* d : {&d175, &d176}) {
        const std::string sys = d->root.Path("cfg/SYSTEM.QXD");
        ASSERT_TRUE(WriteFile(sys, ReadFile(sys) + "ENGINE_INSTALLED, 1\nNET_ENG_MODE, " +
                                       std::to_string(d == &d175 ? NET_TXD : NET_RCV) + "\n"));
    }
    ASSERT_TRUE(d176.Start(env, {}, "1"));
    ASSERT_TRUE(WaitForText(d176.log(), "PAGE: InitScreenConfig(", kBoundMs)) << LogText(d176.root);
    ASSERT_TRUE(d175.Start(env, {}, "1"));
    int32_t used = 0, rem = 0;
    int8_t valid = 0;
    EXPECT_TRUE(watch.WaitFor([&] { return LastFuelTotals(items, &used, &rem, &valid); })) << LogText(d175.root);
    EXPECT_EQ(used, 123);
    EXPECT_EQ(rem, 456);
    EXPECT_EQ(valid, 1);
    // Ten more engine items (each followed by its event 33) reach 176 too.
    const int sent = watch.events(175, NET_EV_INST_VALUE);
    ASSERT_TRUE(watch.WaitFor([&] { return watch.events(175, NET_EV_INST_VALUE) >= sent + 10; })) << LogText(d175.root);
    // A stop saves what changed since the last save.
    d176.Stop();
    d175.Stop();
    for (Display* d : {&d175, &d176}) {
        for (const std::string& v : d->Get("galsUsed")) EXPECT_EQ(v, "123") << d->unit;
        for (const std::string& v : d->Get("galsRem")) EXPECT_EQ(v, "456") << d->unit;
    }
}

}  // namespace
