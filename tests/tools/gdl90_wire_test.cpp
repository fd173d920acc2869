// The emulators' GDL 90 code against the published data interface's own
// examples (the heartbeat frame, the traffic report and its own-ship twin
// with their CRCs, entries of the CRC table) and hand-worked frames: escapes,
// chunked streams with noise, and the display's message 251.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tools/gdl90_wire.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The published traffic report example: N825V, 44.90708 N 122.99488 W,
// 5000 ft, airborne, NIC 10, NACp 9, 123 kt, +64 ft/min, track 45 degrees,
// a light aircraft, no alert.
const Bytes kTrafficExample = {0x00, 0xAB, 0x45, 0x49, 0x1F, 0xEF, 0x15, 0xA8, 0x89, 0x78, 0x0F, 0x09, 0xA9, 0x07,
                               0xB0, 0x01, 0x20, 0x01, 0x4E, 0x38, 0x32, 0x35, 0x56, 0x20, 0x20, 0x20, 0x00};

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(Gdl90Wire, CrcAndFramesMatchThePublishedExamples) {
    EXPECT_EQ(gdl90wire::CrcTableEntry(0), 0x0000);
    EXPECT_EQ(gdl90wire::CrcTableEntry(1), 0x1021);
    EXPECT_EQ(gdl90wire::CrcTableEntry(2), 0x2042);
    EXPECT_EQ(gdl90wire::CrcTableEntry(254), 0x0ED1);
    EXPECT_EQ(gdl90wire::CrcTableEntry(255), 0x1EF0);

    const Bytes heartbeat = {0x00, 0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02};
    EXPECT_EQ(gdl90wire::Crc(heartbeat.data(), heartbeat.size()), 0x8BB3);
    EXPECT_EQ(gdl90wire::Frame(0, {0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02}),
              (Bytes{0x7E, 0x00, 0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02, 0xB3, 0x8B, 0x7E}));
    EXPECT_EQ(gdl90wire::Frame(20, kTrafficExample), Cat({{0x7E, 0x14}, kTrafficExample, {0x57, 0xD6, 0x7E}}));
    EXPECT_EQ(gdl90wire::Frame(10, kTrafficExample), Cat({{0x7E, 0x0A}, kTrafficExample, {0x85, 0x5B, 0x7E}}));
    EXPECT_EQ(gdl90wire::Crc(nullptr, 0), 0);
}

TEST(Gdl90Wire, FlagAndEscapeBytesAreEscapedBetweenTheFlags) {
    // Payload bytes 0x7E and 0x7D, and a CRC byte that is a flag.
    const Bytes f = gdl90wire::Frame(0x7E, {0x7D, 0x01});
    ASSERT_GE(f.size(), 8u);
    EXPECT_EQ(f.front(), 0x7E);
    EXPECT_EQ(f.back(), 0x7E);
    EXPECT_EQ((Bytes{f[1], f[2], f[3], f[4], f[5]}), (Bytes{0x7D, 0x5E, 0x7D, 0x5D, 0x01}));
    for (size_t i = 1; i + 1 < f.size(); ++i) EXPECT_NE(f[i], 0x7E) << i;
    for (unsigned b = 0; b < 256; ++b) {
        const Bytes p = {static_cast<uint8_t>(b)};
        const Bytes m = {1, static_cast<uint8_t>(b)};
        if ((gdl90wire::Crc(m.data(), m.size()) & 0xFF) != 0x7E) continue;
        const Bytes g = gdl90wire::Frame(1, p);
        ASSERT_EQ(g.size(), 7u + (b == 0x7E || b == 0x7D));
        EXPECT_EQ(g[g.size() - 4], 0x7D);
        EXPECT_EQ(g[g.size() - 3], 0x5E);
    }
}

TEST(Gdl90Wire, TheReportEncoderGivesThePublishedTrafficReport) {
    gdl90wire::Report r;
    r.address = 0xAB4549;  // 52642511 octal
    r.lat = 0x1FEF15 * 180.0 / 8388608.0;
    r.lon = (0xA88978 - 0x1000000) * 180.0 / 8388608.0;
    r.altitudeFt = 5000;
    r.hvelKt = 123;
    r.vvelFpm = 64;
    r.trackDeg = 45;
    r.callsign = "N825V";
    const auto p = gdl90wire::ReportPayload(r);
    EXPECT_EQ(Bytes(p.begin(), p.end()), kTrafficExample);
    EXPECT_NEAR(r.lat, 44.90708, 180.0 / 8388608.0);
    EXPECT_NEAR(r.lon, -122.99488, 180.0 / 8388608.0);
    // Alert, address type, priority and the ends of the altitude range.
    r.alert = true;
    r.addressType = 1;
    r.priority = 1;
    r.altitudeFt = -2000;
    auto q = gdl90wire::ReportPayload(r);
    EXPECT_EQ(q[0], 0x11);
    EXPECT_EQ(q[26], 0x10);
    EXPECT_EQ(q[10], 0x00);
    EXPECT_EQ(q[11] >> 4, 0);
    r.altitudeFt = 200000;
    r.vvelFpm = -640;
    q = gdl90wire::ReportPayload(r);
    EXPECT_EQ(q[10] << 4 | q[11] >> 4, 0xFFE);
    EXPECT_EQ((q[14] & 0x0F) << 8 | q[15], 0xFF6);  // -10 in 12 bits
}

TEST(Gdl90Wire, TheScannerCutsTheSameMessagesHoweverTheBytesArrive) {
    const Bytes heartbeat = gdl90wire::Frame(0, {0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02});
    const Bytes traffic = gdl90wire::Frame(20, kTrafficExample);
    const Bytes spoiled = gdl90wire::Frame(20, kTrafficExample, true);
    const Bytes escaped = gdl90wire::Frame(251, Bytes(56, 0x7E));
    // A trailing escape right before the closing flag, and a closing flag
    // that opens the next frame too.
    const Bytes trailingEscape = {0x7E, 0x00, 0x01, 0x7D, 0x7E};
    Bytes shared = heartbeat;
    shared.pop_back();
    const Bytes stream = Cat({{0x11, 0x22, 0x7E, 0x7E}, heartbeat, {0x33}, spoiled, traffic, trailingEscape, shared,
                              traffic, escaped});
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{7}, size_t{64}, stream.size()}) {
        gdl90wire::Scanner s;
        std::vector<gdl90wire::Message> got;
        for (size_t at = 0; at < stream.size(); at += chunk) {
            s.Feed(stream.data() + at, std::min(chunk, stream.size() - at));
            gdl90wire::Message m;
            while (s.Next(&m)) got.push_back(m);
        }
        ASSERT_EQ(got.size(), 5u) << chunk;
        EXPECT_EQ(got[0].id, 0);
        EXPECT_EQ(got[0].payload, (Bytes{0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02}));
        EXPECT_EQ(got[1].id, 20);
        EXPECT_EQ(got[1].payload, kTrafficExample);
        EXPECT_EQ(got[2].id, 0);
        EXPECT_EQ(got[3].id, 20);
        EXPECT_EQ(got[4].id, 251);
        EXPECT_EQ(got[4].payload, Bytes(56, 0x7E));
        EXPECT_EQ(s.BadCrc(), 1u) << chunk;
        // The stray byte after a closing flag reads as a frame too short to
        // hold a CRC; the trailing escape spoils its frame.
        EXPECT_EQ(s.Malformed(), 2u) << chunk;
    }
}

TEST(Gdl90Wire, AnOpenFrameLongerThanAnyFrameIsDropped) {
    gdl90wire::Scanner s;
    Bytes junk(gdl90wire::kFrameMax + 10, 0x55);
    junk[0] = 0x7E;
    s.Feed(junk.data(), junk.size());
    gdl90wire::Message m;
    EXPECT_FALSE(s.Next(&m));
    EXPECT_EQ(s.Malformed(), 1u);
    // Between two flags, too.
    junk.push_back(0x7E);
    s.Feed(junk.data(), junk.size());
    EXPECT_FALSE(s.Next(&m));
    EXPECT_EQ(s.Malformed(), 2u);
    EXPECT_EQ(s.BadCrc(), 0u);
    const Bytes heartbeat = gdl90wire::Frame(0, {0x81, 0x41, 0xDB, 0xD0, 0x08, 0x02});
    s.Feed(heartbeat.data(), heartbeat.size());
    ASSERT_TRUE(s.Next(&m));
    EXPECT_EQ(m.id, 0);
    EXPECT_EQ(s.Malformed(), 2u);
}

TEST(Gdl90Wire, TheDisplaysMessage251ReadsLittleEndian) {
    Bytes p(56, 0);
    const Bytes lat = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x46, 0x40};     // 44.5
    const Bytes lon = {0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x51, 0xC0};     // -71.25
    const Bytes alt = {0x00, 0x00, 0x00, 0x00, 0x00, 0x94, 0xB1, 0x40};     // 4500
    const Bytes utc = {0x40, 0xC0, 0x28, 0x47};                             // 43200.25
    const Bytes speed = {0x86, 0x5A, 0xD3, 0xBC, 0xE3, 0xB8, 0x49, 0x40};   // 51.44445
    const Bytes track = {0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x5E, 0x40};   // 123.5
    std::copy(lat.begin(), lat.end(), p.begin() + 8);
    std::copy(lon.begin(), lon.end(), p.begin() + 16);
    std::copy(alt.begin(), alt.end(), p.begin() + 24);
    std::copy(utc.begin(), utc.end(), p.begin() + 32);
    std::copy(speed.begin(), speed.end(), p.begin() + 40);
    std::copy(track.begin(), track.end(), p.begin() + 48);
    gdl90wire::DisplayOwnship o;
    ASSERT_EQ(gdl90wire::ReadDisplayOwnship(p.data(), p.size(), &o), 1);
    EXPECT_EQ(o.lat, 44.5);
    EXPECT_EQ(o.lon, -71.25);
    EXPECT_EQ(o.altitudeFt, 4500.0);
    EXPECT_EQ(o.utcSeconds, 43200.25f);
    EXPECT_EQ(o.speedMs, 51.44445);
    EXPECT_EQ(o.trackDeg, 123.5);
    EXPECT_EQ(gdl90wire::ReadDisplayOwnship(p.data(), 55, &o), 0);
}
