// Flight recorder and playback on the manual tick clock: file numbering, the
// record key, recording through the real dispatcher from a peer display,
// replay at the recorded pace and faster, short index files and crafted bad
// records.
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
#include "core/recorder.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "tests/core/files_fixture.h"
#include "tests/support/fake_runner.h"
#include "tests/support/test_support.h"

using testsupport::Exists;
using testsupport::ReadFile;
using testsupport::WaitReadable;
using testsupport::WriteFile;

namespace {

struct Shown {
    int32_t colour;
    uint32_t ticks;
    std::string text;
};
std::vector<Shown> g_shown;

uint32_t Addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// A link datagram of the system module's event item (type 9, 64 bytes).
std::string Datagram(uint32_t seq, uint8_t fill) {
    std::string d(14 + 64, static_cast<char>(fill));
    NET_HEADER h{6, 3, 1, 9, 64, seq, 0};
    memcpy(d.data(), &h, sizeof h);
    return d;
}

void Le32(std::string* s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// One record of a data file.
std::string Record(uint32_t tick, int32_t slot, const std::string& d, int32_t length = -1) {
    std::string r;
    Le32(&r, tick);
    Le32(&r, static_cast<uint32_t>(length < 0 ? static_cast<int32_t>(d.size()) : length));
    Le32(&r, static_cast<uint32_t>(slot));
    return r + d;
}

constexpr int kSystemSlot = kSlotLinkFirst + 9;  // the socket of item 9

class RecorderTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // Ports of their own (the playback broadcasts reach every socket of a port).
        ASSERT_GT(testsupport::UsePortOffset(), 0) << "no free port offset";
        memcpy(G_modules, G_moduleDefaults, sizeof G_modules);
        G_NVRam.systemMode = SYSMODE_NORMAL;
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
        NetSetAddress();
        ResetRecorderState();
        g_shown.clear();
        G_fileHooks.showMessage = [](int32_t colour, int32_t, int32_t, uint32_t ticks, const char* text) {
            g_shown.push_back({colour, ticks, text});
        };
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
    }
    void TearDown() override {
        if (listener_ >= 0) close(listener_);
        ResetRecorderState();
        G_NVRam.systemMode = SYSMODE_NORMAL;
        FilesTest::TearDown();
    }
    std::string Card(const char* name) const { return root_.Path(std::string("/media/card/") + name); }
    void OpenSockets() {
        for (int id = 0; id < MODULE_COUNT; ++id) ASSERT_EQ(NetOpenModuleSocket(id), 1) << id;
    }
    // A listener of its own on the system module's port, as another display has.
    void Listen() { listener_ = Listener(50009); }
    static int Listener(uint16_t port) {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(PlatformPort(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return s;
    }
    // Every datagram the listener has (waiting a little for the first).
    std::vector<std::string> Received(int waitMs = 0) { return ReceivedOn(listener_, waitMs); }
    static std::vector<std::string> ReceivedOn(int fd, int waitMs = 0) {
        std::vector<std::string> out;
        while (WaitReadable(fd, out.empty() ? waitMs : 0)) {
            char buf[8192];
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            out.emplace_back(buf, static_cast<size_t>(n));
        }
        return out;
    }
    // A recording pair with the given data and index offsets.
    void WritePair(int num, const std::string& data, const std::vector<uint32_t>& offsets) {
        char d[32], i[32];
        snprintf(d, sizeof d, "QXBLOG%02d.DAT", num);
        snprintf(i, sizeof i, "QXBPLOG%02d.DAT", num);
        std::string index;
        for (uint32_t o : offsets) Le32(&index, o);
        ASSERT_TRUE(WriteFile(Card(d), data));
        ASSERT_TRUE(WriteFile(Card(i), index));
    }
    // Playback passes every `step` ticks for `ticks`; the datagrams sent, with
    // the pass tick of each.
    std::vector<std::pair<uint32_t, std::string>> Play(uint32_t ticks, uint32_t step) {
        std::vector<std::pair<uint32_t, std::string>> out;
        const uint32_t start = GetNowTicks();
        while (GetNowTicks() - start < ticks) {
            TickAdvanceManual(step);
            NetPlaybackStep(0);
            for (std::string& d : Received()) out.emplace_back(GetNowTicks() - start, std::move(d));
        }
        return out;
    }
    int listener_ = -1;
};

TEST_F(RecorderTest, NumbersAfterTheLastPresentAndWrapping) {
    for (int n = 0; n <= 4; ++n) {
        char name[32];
        snprintf(name, sizeof name, "QXBLOG%02d.DAT", n);
        ASSERT_TRUE(WriteFile(Card(name), "x"));
    }
    ASSERT_EQ(NextRecordFileNum(), 1);
    EXPECT_STREQ(G_recorder.dataPath, "/media/card/QXBLOG05.DAT");
    EXPECT_STREQ(G_recorder.indexPath, "/media/card/QXBPLOG05.DAT");
    EXPECT_EQ(G_recorder.fileNum, 6);
    ASSERT_EQ(NextPlaybackFileNum(), 1);  // from 6 on, wrapping after 99
    EXPECT_STREQ(G_recorder.dataPath, "/media/card/QXBLOG00.DAT");
    EXPECT_EQ(G_recorder.fileNum, 1);
    for (int n = 0; n < 100; ++n) {
        char name[32];
        snprintf(name, sizeof name, "QXBLOG%02d.DAT", n);
        ASSERT_TRUE(WriteFile(Card(name), "x"));
    }
    EXPECT_EQ(NextRecordFileNum(), 0);
}

TEST_F(RecorderTest, RecordKeyRecordsAndShowsTheFileWritten) {
    ToggleRecordMode();
    EXPECT_EQ(G_NVRam.systemMode, SYSMODE_RECORD);
    EXPECT_FALSE(Exists(Card("QXBLOG01.DAT")));  // opened with the first datagram
    const std::string d = Datagram(1, 0x5a);
    RecordPacket(reinterpret_cast<const uint8_t*>(d.data()), static_cast<int32_t>(d.size()), 0x1234, kSystemSlot);
    EXPECT_NE(Log().find("INFO: Playback Record to /media/card/QXBLOG01.DAT Started"), std::string::npos);
    ToggleRecordMode();
    EXPECT_EQ(G_NVRam.systemMode, SYSMODE_NORMAL);
    ASSERT_EQ(g_shown.size(), 1u);
    EXPECT_EQ(g_shown[0].text, "PLAYBACK FILE WRITTEN TO CARD");
    EXPECT_EQ(g_shown[0].colour, 6);
    EXPECT_EQ(g_shown[0].ticks, 163840u);
    EXPECT_EQ(ReadFile(Card("QXBLOG01.DAT")), Record(0x1234, kSystemSlot, d));
    // Other modes: nothing.
    G_NVRam.systemMode = SYSMODE_GPS_INSTRUMENTS;
    ToggleRecordMode();
    EXPECT_EQ(G_NVRam.systemMode, SYSMODE_GPS_INSTRUMENTS);
}

// A peer display at 127.0.0.176 broadcasts; the dispatcher hands every
// datagram to the recorder; the recording then plays back at its pace.
TEST_F(RecorderTest, RecordedFromAPeerThroughTheDispatcherAndReplayedAtItsPace) {
    OpenSockets();
    G_NVRam.systemMode = SYSMODE_RECORD;
    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in pa{};
    pa.sin_family = AF_INET;
    pa.sin_addr.s_addr = Addr("127.0.0.176");
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&pa), sizeof pa), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PlatformPort(50009));
    to.sin_addr.s_addr = Addr("127.0.0.175");
    std::vector<std::string> sent;
    // Ten datagrams a second apart; main-loop passes every 1.5 ms, each with
    // the dispatcher (which takes a slot every 25 ms) and the index step.
    for (int i = 0; i < 10; ++i) {
        sent.push_back(Datagram(static_cast<uint32_t>(i + 1), static_cast<uint8_t>(i)));
        ASSERT_EQ(sendto(peer, sent.back().data(), sent.back().size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(sent.back().size()));
        ASSERT_TRUE(WaitReadable(G_files[kSystemSlot].fd, 10000));
        for (uint32_t t = 0; t < kTicksPerSecond; t += 50) {
            TickAdvanceManual(50);
            QXS_fileDispatch();
            WriteRecorderIndex();
        }
    }
    close(peer);
    ToggleRecordMode();
    const std::string data = ReadFile(Card("QXBLOG01.DAT"));
    const size_t rec = 12 + sent[0].size();
    ASSERT_EQ(data.size(), 10 * rec);
    std::vector<uint32_t> recordedTick;
    for (size_t i = 0; i < 10; ++i) {
        uint32_t t;
        int32_t len, slot;
        memcpy(&t, &data[i * rec], 4);
        memcpy(&len, &data[i * rec + 4], 4);
        memcpy(&slot, &data[i * rec + 8], 4);
        EXPECT_EQ(len, static_cast<int32_t>(sent[i].size()));
        EXPECT_EQ(slot, kSystemSlot);
        EXPECT_EQ(data.substr(i * rec + 12, sent[i].size()), sent[i]);
        recordedTick.push_back(t);
    }
    EXPECT_GE(ReadFile(Card("QXBPLOG01.DAT")).size(), 4u * 140);  // an entry every 70 ms

    // Playback: the display's own broadcasts reach a listener in order, at
    // the recorded intervals.
    Listen();
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    const auto got = Play(11 * kTicksPerSecond, 50);
    ASSERT_GE(got.size(), 10u);
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(got[i].second, sent[i]) << i;
    for (size_t i = 1; i < 10; ++i) {
        const double recorded = recordedTick[i] - recordedTick[i - 1];
        const double played = got[i].first - got[i - 1].first;
        EXPECT_NEAR(played, recorded, 0.1 * recorded) << i;
    }
    // When it has ended the recording plays again from its start.
    if (got.size() > 10) {
        EXPECT_EQ(got[10].second, sent[0]);
    }
}

TEST_F(RecorderTest, SpeedThreeReplaysFourSlicesPer70Ms) {
    OpenSockets();
    Listen();
    std::string data;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 40; ++i) {
        data += Record(static_cast<uint32_t>(i * 2294), kSystemSlot, Datagram(static_cast<uint32_t>(i), 1));
        offsets.push_back(static_cast<uint32_t>(data.size()));
    }
    WritePair(0, data, offsets);
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    G_playbackSpeed = 3;
    Play(100, 50);  // the start mark and the first slices
    const auto got = Play(10 * 2294, 40);
    // Ten periods: four slices each.
    EXPECT_NEAR(static_cast<double>(got.size()), 40.0, 4.0);
}

TEST_F(RecorderTest, AShortIndexEndsTheReplay) {
    OpenSockets();
    Listen();
    std::string data;
    std::vector<uint32_t> offsets;
    for (int i = 0; i < 6; ++i) {
        data += Record(0, kSystemSlot, Datagram(static_cast<uint32_t>(i), static_cast<uint8_t>(i)));
        offsets.push_back(static_cast<uint32_t>(data.size()));
    }
    offsets.resize(2);  // the index ends after two slices
    WritePair(0, data, offsets);
    G_NVRam.systemMode = SYSMODE_PLAYBACK;
    const auto got = Play(2294 * 3 + 100, 50);
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0].second, Datagram(0, 0));
    EXPECT_EQ(got[1].second, Datagram(1, 1));
    // It ended there and plays again from the start.
    if (got.size() > 2) {
        EXPECT_EQ(got[2].second, Datagram(0, 0));
    }
}

TEST_F(RecorderTest, BadRecordsEndTheirRecordingAndTheNextPlays) {
    OpenSockets();
    Listen();
    const std::string good = Datagram(7, 7);
    struct Case {
        const char* what;
        std::string data;
        std::vector<uint32_t> offsets;
    };
    const std::string one = Record(0, kSystemSlot, Datagram(1, 1));
    const std::vector<Case> cases = {
        {"length 0", Record(0, kSystemSlot, ""), {12}},
        {"length past the recorder's limit", Record(0, kSystemSlot, std::string(4097, '\6')), {4109}},
        {"negative length", Record(0, kSystemSlot, Datagram(1, 1), -5) + Datagram(1, 1), {90}},
        {"length past the file", Record(0, kSystemSlot, Datagram(1, 1), 200), {212}},
        {"cut header", one + one.substr(0, 7), {static_cast<uint32_t>(one.size() + 7)}},
        {"offset past the data", one, {100000}},
        {"offsets backwards", one + one, {static_cast<uint32_t>(one.size() * 2), static_cast<uint32_t>(one.size())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRecorderState();
        testsupport::RemoveTree(root_.Path("/media/card"));
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
        WritePair(1, c.data, c.offsets);
        WritePair(2, Record(0, kSystemSlot, good), {90});
        G_NVRam.systemMode = SYSMODE_PLAYBACK;
        const auto got = Play(2294 * 6, 50);
        bool goodPlayed = false;
        for (const auto& g : got) goodPlayed |= g.second == good;
        EXPECT_TRUE(goodPlayed);
        for (const auto& g : got) EXPECT_TRUE(g.second == good || g.second == Datagram(1, 1)) << g.second.size();
    }
    EXPECT_NE(Log().find("PLAYBACK: "), std::string::npos);
    EXPECT_NE(Log().find(": next recording"), std::string::npos);
}

// Records that cannot be a datagram of this run concern that datagram only:
// satwxd's relayed data longer than the display's own items, a stray short
// datagram, the attitude module's socket that an OFFLINE module does not open
// in PLAYBACK, a slot that is no link socket. The good records around them
// are sent in order, and the replay goes on into the next recording.
TEST_F(RecorderTest, RecordsThatCannotBeSentAreSkippedAndTheRestPlays) {
    OpenSockets();
    FileClose(G_modules[MOD_AHRS].sockSlot);
    Listen();
    const int wxListener = Listener(50010);
    const int wxSlot = G_modules[MOD_WX].sockSlot;
    const std::string a = Datagram(1, 0xa1), b = Datagram(2, 0xb2), c = Datagram(3, 0xc3);
    std::string relay(kNetHeaderSize + 1466, '\x41');
    const NET_HEADER relayHeader{6, 3, 1, 41, 1466, 9, 0};
    memcpy(relay.data(), &relayHeader, sizeof relayHeader);
    const std::string shortOne = "\6\3\1\11\0";
    const std::string attitude = Datagram(4, 0x22);

    struct Rec {
        int32_t slot;
        std::string datagram;
    };
    auto pair = [&](int num, const std::vector<Rec>& recs) {
        std::string data;
        std::vector<uint32_t> offsets;
        for (const Rec& r : recs) {
            data += Record(0, r.slot, r.datagram);
            offsets.push_back(static_cast<uint32_t>(data.size()));
        }
        WritePair(num, data, offsets);
    };
    pair(1, {{kSystemSlot, a},
             {wxSlot, relay},
             {kSystemSlot, shortOne},
             {G_modules[MOD_AHRS].sockSlot, attitude},
             {5, attitude},
             {kSystemSlot, b}});
    pair(2, {{G_modules[MOD_AHRS].sockSlot, attitude}, {kSystemSlot, c}});
    G_NVRam.systemMode = SYSMODE_PLAYBACK;

    const auto got = Play(2294 * 40, 50);
    std::vector<std::string> sequence;
    for (const auto& g : got) sequence.push_back(g.second);
    // Whole passes over both recordings: a, the short one, b, then c.
    const std::vector<std::string> pass = {a, shortOne, b, c};
    ASSERT_GE(sequence.size(), 2 * pass.size());
    for (size_t i = 0; i < sequence.size(); ++i) EXPECT_EQ(sequence[i], pass[i % pass.size()]) << i;
    const auto relayed = ReceivedOn(wxListener, 1000);
    close(wxListener);
    ASSERT_FALSE(relayed.empty());
    EXPECT_EQ(relayed[0], relay);
    // Three skips a pass, the first five logged; no recording ended early.
    const std::string log = Log();
    EXPECT_EQ(Count(log, ": record skipped"), 5u);
    EXPECT_NE(log.find("PLAYBACK: record slot not a link socket in /media/card/QXBLOG01.DAT"), std::string::npos);
    EXPECT_EQ(Count(log, ": next recording"), 0u);
}

}  // namespace
