// The XM box stand-in's frame code against hand-worked frames: the commands
// satwxd sends and the answers the box gives, and streams cut at every
// place, with stray bytes and damaged frames between them.
#include <gtest/gtest.h>

#include <vector>

#include "tools/xm_wire.h"

namespace {
using Bytes = std::vector<uint8_t>;
}

TEST(XmWire, FramesOfHandWorkedCommandsAndAnswers) {
    const struct {
        uint8_t code;
        Bytes payload;
        Bytes frame;
    } cases[] = {
        // The power-up request and the signal request (no payload).
        {0x00, {16, 16, 16, 1}, {0x5A, 0xA5, 0x00, 0x05, 0x00, 0x10, 0x10, 0x10, 0x01, 0xED, 0xED}},
        {0x43, {}, {0x5A, 0xA5, 0x00, 0x01, 0x43, 0xED, 0xED}},
        // A data packet of 300 payload bytes: length 0x012D.
        {0xEA, Bytes(300, 0xAB), {}},
    };
    for (const auto& c : cases) {
        const Bytes f = xmwire::Frame(c.code, c.payload);
        if (!c.frame.empty()) {
            EXPECT_EQ(f, c.frame) << int{c.code};
        }
        ASSERT_EQ(f.size(), c.payload.size() + xmwire::kOverhead);
        EXPECT_EQ(f[2] << 8 | f[3], static_cast<int>(c.payload.size()) + 1);
    }
}

TEST(XmWire, TheScannerCutsTheSameFramesHoweverTheBytesArrive) {
    const Bytes ping = xmwire::Frame(0x4A, {67});
    const Bytes relay = xmwire::Frame(0x4B, {9, 0, 1});
    Bytes noTrailer = xmwire::Frame(0x25, {7, 240, 0});
    noTrailer[noTrailer.size() - 1] = 0x00;
    const Bytes zeroLength = {0x5A, 0xA5, 0x00, 0x00, 0x5A};
    Bytes stream = {0x01, 0x5A, 0x02};
    for (const Bytes& b : {ping, noTrailer, relay, zeroLength, ping}) stream.insert(stream.end(), b.begin(), b.end());
    for (size_t chunk : {size_t{1}, size_t{3}, size_t{8}, stream.size()}) {
        xmwire::Scanner s;
        std::vector<xmwire::Message> got;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            s.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
            xmwire::Message m;
            while (s.Next(&m)) got.push_back(m);
        }
        ASSERT_EQ(got.size(), 3u) << chunk;
        EXPECT_EQ(got[0].code, 0x4A);
        EXPECT_EQ(got[0].payload, Bytes{67});
        EXPECT_EQ(got[1].code, 0x4B);
        EXPECT_EQ(got[1].payload, (Bytes{9, 0, 1}));
        EXPECT_EQ(got[2].code, 0x4A);
        EXPECT_EQ(s.Malformed(), 2u) << chunk;
    }
}
