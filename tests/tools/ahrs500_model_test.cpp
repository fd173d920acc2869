// The AHRS500 model of the AHRS emulator on the manual clock: the messages
// from the attitude with any status word and their sums, the faults on
// request, the aiding messages read back, and the calibration phases that
// the alignment discrete drives, from the pin file as the display writes it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/ahrs_sim/ahrs500_model.h"
#include "tools/ahrs_sim/ahrs_model.h"

using ahrssim::Ahrs500;
using ahrssim::Ahrs500Options;

namespace {

// The calibration test below shows how the bits combine: 9 alone goes with leveling, 11 alone with
// iron and both with heading, while 12, 13 and 14 clear in that order as the three calibrations
// finish. Bit 10 joins in while the unit initialises or computes.
constexpr uint16_t kBit9 = 1 << 9, kBit10 = 1 << 10, kBit11 = 1 << 11, kBit12 = 1 << 12, kBit13 = 1 << 13,
                   kBit14 = 1 << 14;

// Ownership passes from the base pointer to the derived one through release(). The static_cast is
// unchecked and holds only because the model asked for by name is ahrs500.
std::unique_ptr<Ahrs500> Make(const std::vector<std::string>& options) {
    std::string error;
    std::unique_ptr<ahrssim::AhrsModel> m = ahrssim::MakeAhrsModel("ahrs500", options, &error);
    EXPECT_TRUE(m) << error;
    return std::unique_ptr<Ahrs500>(static_cast<Ahrs500*>(m.release()));
}

// Big-endian two's complement. The uint8_t casts keep a negative char from spreading its sign into
// the high byte; FC 72 becomes 0xFC72 and then -910, which is -5 degrees at 180 degrees to 32768
// counts.
int Word(const std::string& m, int at) {
    return static_cast<int16_t>((static_cast<uint8_t>(m[at]) << 8) | static_cast<uint8_t>(m[at + 1]));
}
// The mask undoes the sign extension of Word, so FF FE reads 65534 and not -2; sums and status
// words need this.
unsigned UWord(const std::string& m, int at) { return static_cast<unsigned>(Word(m, at)) & 0xFFFF; }
// The reference sum of bytes 2..23.
unsigned RefSum(const std::string& m) {
    // Starts after the AA 55 and stops before the sum itself at byte 24. At most 22 * 255 = 5610,
    // so the modulo never changes the value at this length.
    unsigned s = 0;
    for (int i = 2; i < 24; ++i) s += static_cast<uint8_t>(m[i]);
    return s % 65535;
}

// Cuts the stream at each AA 55 that starts a message with a good sum.
std::vector<std::string> Messages(const std::string& out, int* bad = nullptr, size_t* stray = nullptr) {
    std::vector<std::string> v;
    size_t at = 0;
    // A tail shorter than one 26-byte message ends the loop and is counted neither as bad nor as
    // stray.
    while (at + 26 <= out.size()) {
        if (static_cast<uint8_t>(out[at]) == 0xAA && static_cast<uint8_t>(out[at + 1]) == 0x55) {
            const std::string m = out.substr(at, 26);
            if (RefSum(m) == UWord(m, 24)) {
                v.push_back(m);
                at += 26;
                continue;
            }
            // A wrong sum counts as a bad message only where the framing still fits: the stream
            // ends right after it or the next byte is AA. Otherwise this AA 55 is taken for noise,
            // and the search moves on by one byte so that a real message starting inside the
            // window is still found.
            if (bad && (at + 26 == out.size() || static_cast<uint8_t>(out[at + 26]) == 0xAA)) {
                ++*bad;
                at += 26;
                continue;
            }
        }
        if (stray) ++*stray;
        ++at;
    }
    return v;
}

// Airspeed goes in sixteenths of a knot (400 is 25.0 kt) and altitude in tens of feet (1234 is
// 12340 ft). Bytes 2 to 29 are summed, and the sum follows at 30.
std::string Aiding(unsigned sixteenths, int tens, bool badSum) {
    std::string m(32, '\xFF');
    m[0] = '\xAA';
    m[1] = '\x55';
    m[20] = static_cast<char>(sixteenths >> 8);
    m[21] = static_cast<char>(sixteenths);
    // Going through uint32_t gives a negative altitude its two's complement bytes: -12 is sent as
    // FF FF FF F4.
    const uint32_t a = static_cast<uint32_t>(tens);
    for (int i = 0; i < 4; ++i) m[22 + i] = static_cast<char>(a >> (24 - 8 * i));
    unsigned s = 0;
    for (int i = 2; i < 30; ++i) s = (s + static_cast<uint8_t>(m[i])) & 0xFFFF;
    // Flipping the lowest bit makes the sum wrong by exactly one, whatever the contents.
    s = (s % 65535) ^ (badSum ? 1 : 0);
    m[30] = static_cast<char>(s >> 8);
    m[31] = static_cast<char>(s);
    return m;
}

bool LogHas(const std::vector<std::string>& log, const std::string& what) {
    for (const std::string& l : log)
        if (l.find(what) != std::string::npos) return true;
    return false;
}

TEST(Ahrs500Model, MessagesFromTheAttitudeWithAnyStatus) {
    auto unit = Make({"--roll=30", "--pitch=-5", "--heading=270", "--status=0x0485", "--rate=20"});
    unit->Step(0);
    // One jump of the clock has to yield every message that fell due in between, not just the
    // latest.
    unit->Step(1000);
    const std::vector<std::string> m = Messages(unit->Output());
    ASSERT_EQ(m.size(), 21u);  // at 0 and every 50 ms up to 1 s
    for (const std::string& msg : m) {
        // Angles are compared in tenths of a degree, pitch in hundredths. The integer division
        // truncates, so 30 degrees, sent as 5461, comes out as 299; hence the tolerance of 1.
        EXPECT_NEAR(Word(msg, 2) * 1800 / 32768, 300, 1);
        EXPECT_NEAR(Word(msg, 4) * 18000 / 32768, -500, 1);
        EXPECT_NEAR(Word(msg, 6) * 1800 / 32768, -900, 1);  // 270 sent as -90
        EXPECT_NEAR(Word(msg, 18) * 15000 / 32768, 1150, 10);  // 1 g over cos 30
        EXPECT_EQ(UWord(msg, 22), 0x0485u);
    }
    // The default word: the magnetometer not aligned; --init sets BIT10 for a while.
    auto fresh = Make({"--init=2"});
    fresh->Step(0);
    EXPECT_EQ(fresh->status(), kBit12 | kBit13 | kBit14 | kBit10);
    fresh->Step(2000);
    EXPECT_EQ(fresh->status(), kBit12 | kBit13 | kBit14);
    // A turn moves the heading.
    auto turning = Make({"--turn=3", "--rate=1"});
    turning->Step(0);
    // Ten seconds at 3 degrees a second turn the heading from 0 to 30, with one message a second
    // from 0 through 10 s.
    turning->Step(10000);
    const std::vector<std::string> t = Messages(turning->Output());
    ASSERT_EQ(t.size(), 11u);
    EXPECT_NEAR(Word(t.back(), 6) * 180.0 / 32768, 30.0, 0.1);
    EXPECT_GT(Word(t.back(), 12), 0);
}

TEST(Ahrs500Model, FaultsOnRequest) {
    struct Case {
        std::vector<std::string> options;
        int good, bad;
        size_t stray;
    };
    // Each run sends 11 messages, at 0 and every 100 ms. Spoiling every second one hits 5 and
    // leaves 6; a fault at every fifth comes twice, so 10 and 12 stray bytes are 5 and 6 each
    // time.
    const std::vector<Case> cases = {
        {{"--rate=10", "--bad-checksums=2"}, 6, 5, 0},
        {{"--rate=10", "--noise=5"}, 11, 0, 10},
        {{"--rate=10", "--false-preamble=5"}, 11, 0, 12},
        {{"--rate=10", "--bad-checksums"}, 0, 11, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[1]);
        auto unit = Make(c.options);
        unit->Step(0);
        unit->Step(1000);
        int bad = 0;
        size_t stray = 0;
        EXPECT_EQ(Messages(unit->Output(), &bad, &stray).size(), static_cast<size_t>(c.good));
        EXPECT_EQ(bad, c.bad);
        EXPECT_EQ(stray, c.stray);
    }
    std::string error;
    // 0x10000 is the first value that no longer fits the 16-bit status word.
    for (const char* wrong : {"--status=0x10000", "--rate=0", "--bad-checksums=0", "--whatever", "--roll=x"})
        EXPECT_FALSE(ahrssim::MakeAhrsModel("ahrs500", {wrong}, &error)) << wrong;
}

TEST(Ahrs500Model, ReadsBackTheAidingMessages) {
    auto unit = Make({});
    unit->Step(0);
    unit->TakeLog();
    const std::string good = Aiding(400, 1234, false);
    unit->Feed("\x01\x02");
    unit->Feed(good.substr(0, 7));
    // The first message arrives in two pieces and the second is joined to its end, so the reader
    // must keep a partial message between calls and go on after a complete one.
    unit->Feed(good.substr(7) + Aiding(0, -12, true));
    EXPECT_EQ(unit->goodAiding(), 1);
    EXPECT_EQ(unit->badAiding(), 1);
    // This is the altitude of the second message, -12 tens of feet: the last value is updated even
    // when the sum is bad.
    EXPECT_EQ(unit->lastAidingFt(), -120);
    const std::vector<std::string> log = unit->TakeLog();
    EXPECT_TRUE(LogHas(log, "aiding: 2 stray bytes"));
    EXPECT_TRUE(LogHas(log, "aiding: tas 25.0 kt, altitude 12340 ft, sum"));
    EXPECT_TRUE(LogHas(log, ": bad"));
}

TEST(Ahrs500Model, CalibrationPhasesFollowTheDiscrete) {
    auto unit = Make({"--iron-repeats=1"});
    int64_t t = 0;
    auto at = [&](double s) {
        t = static_cast<int64_t>(s * 1000);
        unit->Step(t);
    };
    at(0);
    EXPECT_EQ(unit->status(), kBit12 | kBit13 | kBit14);
    // Leveling: the held discrete starts it after 1.5 s, done 5 s later.
    unit->SetPin(1);
    at(1.4);
    EXPECT_EQ(unit->phase(), Ahrs500::Phase::kNone);
    at(1.5);
    EXPECT_EQ(unit->status(), kBit9 | kBit12 | kBit13 | kBit14);
    at(6.5);
    // BIT12 clears when leveling is done, but BIT9 stays until the discrete drops, which takes
    // effect at once without another Step.
    EXPECT_EQ(unit->status(), kBit9 | kBit13 | kBit14);
    unit->SetPin(0);
    EXPECT_EQ(unit->status(), kBit13 | kBit14);
    // Iron: initialising, turning, computing (a repeat first), done.
    at(10);
    unit->SetPin(1);
    // Held from 10 s, iron starts at 11.5: 2 s initialising, 6 s turning to 19.5, 2 s computing to
    // 21.5. The one repeat then adds 6 s of turning and 2 s of computing, up to 29.5.
    at(11.5);
    EXPECT_EQ(unit->status(), kBit11 | kBit10 | kBit13 | kBit14);
    at(13.5);
    EXPECT_EQ(unit->status(), kBit11 | kBit13 | kBit14);
    at(19.5);
    EXPECT_EQ(unit->status(), kBit11 | kBit10 | kBit13 | kBit14);
    at(21.5);
    EXPECT_EQ(unit->status(), kBit11 | kBit13 | kBit14);  // repeat
    at(27.5);
    at(29.5);
    EXPECT_EQ(unit->status(), kBit11 | kBit14);
    unit->SetPin(0);
    // Heading: both mode bits, then re-initialising, then normal.
    at(31);
    unit->SetPin(1);
    at(32.5);
    EXPECT_EQ(unit->status(), kBit9 | kBit11 | kBit14);
    at(36.5);
    EXPECT_EQ(unit->status(), kBit9 | kBit11 | kBit10);
    at(39.5);
    // The discrete is still high here, so heading calibration ends by itself and the held level
    // starts nothing new.
    EXPECT_EQ(unit->status(), 0);
    EXPECT_EQ(unit->phase(), Ahrs500::Phase::kNone);
    const std::vector<std::string> log = unit->TakeLog();
    EXPECT_TRUE(LogHas(log, "iron: invalid, turn again"));
    EXPECT_TRUE(LogHas(log, "heading calibration ended (re-initialised)"));
}

TEST(Ahrs500Model, APulseAbortsAndLevelingComesNext) {
    auto unit = Make({});
    unit->Step(0);
    unit->SetPin(1);
    unit->Step(2000);
    ASSERT_EQ(unit->phase(), Ahrs500::Phase::kLeveling);
    unit->Step(3000);
    unit->SetPin(0);  // the display's pulse: 0, 1 for a second, 0
    EXPECT_EQ(unit->phase(), Ahrs500::Phase::kNone);
    unit->Step(4000);
    unit->SetPin(1);
    // The pulse lasts 1 s, short of the 1.5 s hold, so it must not start a calibration.
    unit->Step(5000);
    unit->SetPin(0);
    unit->Step(9000);
    EXPECT_EQ(unit->phase(), Ahrs500::Phase::kNone);
    EXPECT_EQ(unit->status(), kBit12 | kBit13 | kBit14);
    EXPECT_TRUE(LogHas(unit->TakeLog(), "leveling calibration aborted"));
    unit->SetPin(1);
    unit->Step(11000);
    EXPECT_EQ(unit->phase(), Ahrs500::Phase::kLeveling);
}

TEST(Ahrs500Model, StallFirstLevelingNeverFinishesButTheNextDoes) {
    auto unit = Make({"--stall-first"});
    unit->Step(0);
    unit->SetPin(1);
    // Five minutes, far beyond the usual 5 s, and BIT12 is still set.
    unit->Step(300000);
    EXPECT_EQ(unit->status(), kBit9 | kBit12 | kBit13 | kBit14);
    unit->SetPin(0);
    unit->Step(301000);
    unit->SetPin(1);
    unit->Step(302500);
    unit->Step(307500);
    EXPECT_EQ(unit->status(), kBit9 | kBit13 | kBit14);
}

TEST(Ahrs500Model, FollowsThePinFile) {
    testsupport::TempRoot root;
    const std::string pin = root.Path("/sys/class/gpio/gpio92/value");
    testsupport::MakeGpioPins(root);
    ASSERT_TRUE(testsupport::WriteFile(pin, "0\n"));
    auto unit = Make({"--gpio92=" + pin});
    unit->Step(0);
    ASSERT_TRUE(testsupport::WriteFile(pin, "1\n"));
    unit->Step(100);
    // The pin file is read on a Step, so the hold counts from 100 ms; 1700 is 1.6 s later, just
    // past the 1.5 s needed.
    unit->Step(1700);
    EXPECT_EQ(unit->phase(), Ahrs500::Phase::kLeveling);
    ASSERT_TRUE(testsupport::WriteFile(pin, "0\n"));
    unit->Step(1800);
    EXPECT_EQ(unit->phase(), Ahrs500::Phase::kNone);
}

}  // namespace
