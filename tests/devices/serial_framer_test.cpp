// The receive rings and the framers: every framer gets one traffic sample
// whole, byte by byte, doubled, after noise and across the ring's wrap, and
// must hand its parser exactly the messages of the sample.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cfgfile.h"
#include "devices/serial.h"
#include "tests/core/files_fixture.h"

namespace {
constexpr int kPort = 2;
std::vector<std::string> g_messages;
bool g_nulAfterEach = true;

void Collect(uint8_t* msg, int32_t length, int32_t port) {
    EXPECT_EQ(port, kPort);
    g_messages.emplace_back(reinterpret_cast<const char*>(msg), static_cast<size_t>(length));
    g_nulAfterEach = g_nulAfterEach && msg[length] == 0;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}

const std::string kStx = "\x02", kEtx = "\x03";
const std::vector<std::string> kNmea = {
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
    "$GPRMB,A,0.66,L,003,004,4917.24,N,12309.57,W,001.3,052.5,000.5,V*20\r\n",
    std::string("$PMRRV21\0\x7F\xFF,x$y\r\n", 17),
};
const std::vector<std::string> kArinc = {
    kStx + "$A1" + std::string("\x00\x01\x02", 3) + "\r\n" + kEtx,
    kStx + "$B2abc\r\n" + kEtx,
    kStx + "$C3\r\n" + kEtx,
    kStx + "$D4 last\r\n" + kEtx,
};
const std::vector<std::string> kAviation = {
    kStx + "z01234\r\nA N 47 12 34\r\n" + kEtx,
    kStx + "B W122 18 99\r\n" + kEtx,
    kStx + "Cabc\r" + kEtx,
    kStx + "D000\r\n" + kEtx,
};

struct FramerCase {
    const char* name;
    SerialFramerFn framer;
    std::vector<std::string> sample;
    bool needsNeighbours;  // a message needs the previous one's end and the next one's start
};

const std::vector<FramerCase> kFramers = {
    {"nmea", SerialFrameNmea, kNmea, false},
    {"stx/etx", SerialFrameStxEtx, kArinc, true},
    {"aviation", SerialFrameNav, kAviation, true},
};

// What the framer delivers for the sample once and twice in a row.
std::vector<std::string> Expected(const FramerCase& c, bool doubled) {
    std::vector<std::string> once = c.sample, twice;
    if (!c.needsNeighbours) {
        twice = once;
        if (doubled) twice.insert(twice.end(), once.begin(), once.end());
        return twice;
    }
    if (!doubled) return std::vector<std::string>(once.begin() + 1, once.end() - 1);
    twice.assign(once.begin() + 1, once.end());
    twice.insert(twice.end(), once.begin(), once.end() - 1);
    return twice;
}

class SerialFramerTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        saved_ = G_Serial[kPort];
        SerialResetSlot(kPort, 0);
        G_SerialFramerState[kPort] = G_SerialStxState[kPort] = G_SerialNavState[kPort] = 1;
        G_Serial[kPort].fpMsgParse = Collect;
        G_Serial[kPort].fpFramer = nullptr;
        g_messages.clear();
        g_nulAfterEach = true;
    }
    void TearDown() override {
        G_Serial[kPort] = saved_;
        SerialResetSlot(kPort, 0);
        FilesTest::TearDown();
    }
    static void Put(const std::string& s) {
        SerialRxPut(kPort, reinterpret_cast<const uint8_t*>(s.data()), static_cast<int32_t>(s.size()));
    }
    // Feeds the bytes in chunks of the given size, running the framer after each.
    static void Feed(SerialFramerFn framer, const std::string& s, size_t chunk) {
        for (size_t at = 0; at < s.size(); at += chunk) {
            Put(s.substr(at, chunk));
            framer(kPort);
        }
    }
    SERIAL_PORT saved_;
};

TEST_F(SerialFramerTest, EveryFramerDeliversTheSampleInEveryChunking) {
    struct Feeding {
        const char* name;
        std::string before;  // bytes the framer sees first (noise, or filler up to the wrap)
        bool doubled;
        size_t chunk;
    };
    const std::string noise = std::string("noise\r\n\x03\xFF\x01garbage", 18);
    const std::vector<Feeding> feedings = {
        {"whole", "", false, 100000},
        {"byte by byte", "", false, 1},
        {"doubled", "", true, 100000},
        {"in threes", "", true, 3},
        {"after noise", noise, false, 7},
        {"across the wrap", std::string(kSerialRingSize - 40, 'x'), true, 64},
    };
    for (const FramerCase& c : kFramers) {
        for (const Feeding& f : feedings) {
            SetUp();
            if (!f.before.empty()) Feed(c.framer, f.before, 4096);
            ASSERT_TRUE(g_messages.empty()) << c.name << " / " << f.name;
            const std::string stream = f.doubled ? Join(c.sample) + Join(c.sample) : Join(c.sample);
            Feed(c.framer, stream, f.chunk);
            EXPECT_EQ(g_messages, Expected(c, f.doubled)) << c.name << " / " << f.name;
            EXPECT_TRUE(g_nulAfterEach) << c.name << " / " << f.name;
            EXPECT_EQ(SerialRxCount(kPort), 0) << c.name << " / " << f.name;
            TearDown();
        }
    }
    SetUp();
}

TEST_F(SerialFramerTest, RingCountsAndOverRun) {
    EXPECT_EQ(SerialRxCount(kPort), 0);
    Put("12345");
    EXPECT_EQ(SerialRxCount(kPort), 5);
    SerialFlushRx(kPort);
    Put(std::string(kSerialRingSize - 7, 'x'));
    SerialFlushRx(kPort);
    Put("abcde");  // straddles the wrap
    EXPECT_EQ(SerialRxCount(kPort), 5);
    uint8_t got[8] = {};
    EXPECT_EQ(SerialPeek(kPort, got, 8), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 5), "abcde");
    EXPECT_EQ(SerialRead(kPort, nullptr, 2), 2);
    EXPECT_EQ(SerialRxCount(kPort), 3);
    EXPECT_EQ(SerialRxCount(kSerialPortCount), 0);

    SerialRestartOverrunWarnings();
    SerialResetSlot(kPort, 0);
    std::string big(kSerialRingSize + 1, 'y');
    big[0] = 'A';
    big[1] = 'B';
    big[2] = 'C';
    Put(big);
    EXPECT_EQ(SerialRxCount(kPort), kSerialRingSize - 1);
    EXPECT_EQ(SerialPeek(kPort, got, 1), 1);
    EXPECT_EQ(got[0], 'C');  // the oldest two dropped
    for (int n = 0; n < 5; ++n) Put("zz");
    const std::string log = Log();
    EXPECT_EQ(Count(log, "WARNING: UART:2 Recv over-run 2 bytes\n"), 5u) << log;
    EXPECT_EQ(Count(log, "Recv over-run"), 5u);  // the sixth is not logged
}

TEST_F(SerialFramerTest, LongSentenceIsCutAndTheNextOneFramedNormally) {
    const std::string longOne = "$" + std::string(1497, 'L') + "\r\n";
    Feed(SerialFrameNmea, longOne + kNmea[0], 100);
    ASSERT_EQ(g_messages.size(), 2u);
    EXPECT_EQ(g_messages[0], longOne.substr(0, kSerialMsgMax));
    EXPECT_EQ(g_messages[1], kNmea[0]);
    EXPECT_TRUE(g_nulAfterEach);
}

TEST_F(SerialFramerTest, SentenceInThreeReadsIsDeliveredOnce) {
    const std::string& rmc = kNmea[0];
    Feed(SerialFrameNmea, rmc.substr(0, 10), 100);
    Feed(SerialFrameNmea, rmc.substr(10, 40), 100);
    EXPECT_TRUE(g_messages.empty());
    Feed(SerialFrameNmea, rmc.substr(50), 100);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], rmc);
    EXPECT_EQ(G_SerialRx[kPort].msg[rmc.size()], 0);
}

TEST_F(SerialFramerTest, AdapterMessageWaitsForTheNextStx) {
    Feed(SerialFrameStxEtx, kArinc[0] + kArinc[1], 1000);
    EXPECT_TRUE(g_messages.empty());
    Feed(SerialFrameStxEtx, kStx, 1);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], kArinc[1]);
}

TEST_F(SerialFramerTest, RawFramerDeliversWhatArrivedAsOneMessage) {
    G_Serial[kPort].fpMsgParse = SerialParseRaw;
    G_Serial[kPort].msgParsed = 0;
    Feed(SerialFrameRaw, "\x06", 1);  // one flow-control byte
    EXPECT_EQ(G_Serial[kPort].msgParsed, 1);
    EXPECT_EQ(G_scratchBuf[0], 0x06);
    EXPECT_EQ(G_scratchBuf[1], 0);
    EXPECT_EQ(SerialRxCount(kPort), 0);

    // More than 1024 pending bytes: one message of the first 1024, the rest
    // dropped with it; across the ring's wrap alike.
    G_Serial[kPort].fpMsgParse = Collect;
    for (const size_t filler : {size_t{0}, size_t{kSerialRingSize - 500}}) {
        g_messages.clear();
        Put(std::string(filler, 'f'));
        SerialFlushRx(kPort);
        std::string reply = "B1";
        for (int i = 0; reply.size() < 3000; ++i) reply += static_cast<char>('a' + i % 26);
        Put(reply);
        SerialFrameRaw(kPort);
        ASSERT_EQ(g_messages.size(), 1u) << filler;
        EXPECT_EQ(g_messages[0], reply.substr(0, kSerialMsgMax)) << filler;
        EXPECT_EQ(SerialRxCount(kPort), 0) << filler;
        SerialFrameRaw(kPort);
        EXPECT_EQ(g_messages.size(), 1u) << filler;
    }
    EXPECT_TRUE(g_nulAfterEach);
}

TEST_F(SerialFramerTest, DispatchedMessagesAreCopiedWithANul) {
    const uint8_t frame[] = {0x7E, 0x00, 0x41, 0x7E};
    SerialDispatchMsg(kPort, frame, 4);
    SerialDispatchMsg(kPort, frame, 0);
    SerialDispatchMsg(kPort, nullptr, 4);
    G_Serial[kPort].fpMsgParse = nullptr;
    SerialDispatchMsg(kPort, frame, 4);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], std::string(reinterpret_cast<const char*>(frame), 4));
    EXPECT_TRUE(g_nulAfterEach);
    EXPECT_FALSE(SerialHasParser(kPort));
    EXPECT_FALSE(SerialHasParser(-1));
    EXPECT_FALSE(SerialHasParser(kSerialPortCount));
}

TEST_F(SerialFramerTest, PollRunsTheFramersOfTheUartPortsOnly) {
    static std::vector<int> polled;
    polled.clear();
    SERIAL_PORT saved[kSerialPortCount];
    std::memcpy(saved, G_Serial, sizeof saved);
    for (SERIAL_PORT& p : G_Serial) p.fpFramer = [](int32_t port) { polled.push_back(port); };
    G_Serial[3].fpFramer = nullptr;
    PollSerialFramers();
    std::memcpy(G_Serial, saved, sizeof saved);
    EXPECT_EQ(polled, (std::vector<int>{0, 1, 2, 4}));
}

}  // namespace
