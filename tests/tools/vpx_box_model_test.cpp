// The VP-X emulator's model driven in-process: it answers a start-up query with
// its version and an output-settings query with the output's settings, name and
// enable; refuses a breaker out of range with acknowledgement error 3; moves
// its flaps while jogs arrive; and its script commands change what it sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/vpx_box/vpx_box_model.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The frames of a byte stream (the model's own frames, so all well formed).
std::vector<Bytes> Frames(const Bytes& s) {
    std::vector<Bytes> out;
    for (size_t at = 0; at + 9 <= s.size();) {
        const size_t n = static_cast<size_t>(s[at + 7]) + 9;
        out.emplace_back(s.begin() + static_cast<std::ptrdiff_t>(at), s.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    return out;
}

void Send(vpxbox::Model& m, uint8_t major, uint8_t minor, uint8_t dest, const Bytes& p) {
    const Bytes f = vpxbox::BuildFrame(major, minor, dest, p);
    for (uint8_t b : f) m.Receive(&b, 1);  // one byte at a time
}

TEST(VpxBoxModel, AnswersQueriesAndWrites) {
    vpxbox::Model m(2, 3, 4);
    Send(m, 0x10, 1, 0, {0, 0, 0});
    std::vector<Bytes> f = Frames(m.TakeOutput());
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0], vpxbox::BuildFrame(0x10, 1, 0, {2, 3, 4}));
    EXPECT_EQ(f[0].back(), vpxbox::BuildFrame(0x10, 1, 0, {2, 3, 4}).back());

    Send(m, 0x11, 5, 0, {9});
    f = Frames(m.TakeOutput());
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[0][2], 0x11);
    EXPECT_EQ(f[0][3], 0);
    EXPECT_EQ(std::string(f[1].begin() + 9, f[1].begin() + 17), "AVIONICS");
    EXPECT_EQ(f[2], vpxbox::BuildFrame(0x11, 9, 0, {9, 1}));

    Send(m, 0x11, 0, 9, {9, 30, 11, 1});  // 30 A on a 5-A output
    EXPECT_EQ(Frames(m.TakeOutput()), std::vector<Bytes>{vpxbox::BuildFrame(0x11, 6, 0, {9, 3})});
    Send(m, 0x11, 0, 9, {9, 3, 11, 1});
    EXPECT_EQ(Frames(m.TakeOutput()), std::vector<Bytes>{vpxbox::BuildFrame(0x11, 6, 0, {9, 0})});
    EXPECT_EQ(m.Out(9).breaker, 3);
    const std::vector<std::string> log = m.TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "rx 10/01 dest 0 len 3: 00 00 00");
}

TEST(VpxBoxModel, FlapsMoveWhileJogsArriveAndStopWhenTheyDoNot) {
    vpxbox::Model m;
    const uint8_t start = m.FlapPosition();
    for (int i = 0; i < 10; ++i) {  // 2 s of jogs, one every 0.2 s
        Send(m, 0x13, 2, 0, {1, 1});
        m.Step(0.2);
    }
    const uint8_t moved = m.FlapPosition();
    EXPECT_GT(moved, start + 100);
    m.Step(2.0);
    EXPECT_LE(m.FlapPosition(), moved + 15);
}

TEST(VpxBoxModel, PeriodicFramesAndScriptedFaults) {
    vpxbox::Model m;
    m.Step(1.0);
    std::vector<Bytes> f = Frames(m.TakeOutput());
    size_t status = 0;
    for (const Bytes& x : f) {
        EXPECT_TRUE(vpxbox::FrameCheckOk(x));
        if (x[2] == 0x12 && x[3] == 0) {
            ++status;
            EXPECT_NE((x[8] << 8) | x[9], 0);
        }
    }
    EXPECT_GE(status, 2u);

    EXPECT_TRUE(m.Command("fault 9 8"));
    EXPECT_TRUE(m.Command("starter on"));
    EXPECT_TRUE(m.Command("bad-check 2"));
    EXPECT_FALSE(m.Command("launch rockets"));
    m.Step(1.0);
    f = Frames(m.TakeOutput());
    size_t bad = 0;
    bool fault = false, starter = false;
    for (const Bytes& x : f) {
        if (!vpxbox::FrameCheckOk(x)) {
            ++bad;
            continue;
        }
        if (x[2] == 0x12 && x[3] == 3) fault = x[8 + 1] == 0x02 && x[8 + 4 + 9] == 8;
        if (x[2] == 0x12 && x[3] == 0) starter = (x[8 + 9] & 0x80) != 0;
    }
    EXPECT_EQ(bad, 2u);
    EXPECT_TRUE(fault);
    EXPECT_TRUE(starter);

    EXPECT_TRUE(m.Command("silence 2"));
    m.Step(1.5);
    EXPECT_TRUE(m.TakeOutput().empty());
    m.Step(1.0);
    EXPECT_FALSE(m.TakeOutput().empty());
    EXPECT_TRUE(m.Command("zero-current on"));
    m.Step(0.6);
    for (const Bytes& x : Frames(m.TakeOutput())) {
        if (x[2] == 0x12 && x[3] == 0) {
            EXPECT_EQ((x[8] << 8) | x[9], 0);
        }
    }
}

}  // namespace
