// The Dynon model of the AHRS emulator on the manual clock: lines at the rate
// set, their columns and reference checksums, the turn, any status digits,
// the bad lines on request and the options.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/ahrs_sim/ahrs_model.h"
#include "tools/ahrs_sim/dynon_model.h"

using ahrssim::Dynon;
using ahrssim::DynonOptions;

namespace {

DynonOptions Options(const std::vector<std::string>& args) {
    DynonOptions o;
    std::string error;
    for (const std::string& a : args) EXPECT_TRUE(ahrssim::ParseDynonOption(a, &o, &error)) << error;
    return o;
}

// The output split after each LF.
std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t lf = out.find('\n'); lf != std::string::npos; lf = out.find('\n', at)) {
        lines.push_back(out.substr(at, lf + 1 - at));
        at = lf + 1;
    }
    EXPECT_EQ(at, out.size());
    return lines;
}

// Column c (counted from the LF before the line) of a line, n characters.
std::string Col(const std::string& line, int c, int n) { return line.substr(static_cast<size_t>(c - 1), n); }

// The sum of the LF before the line and columns 1-48, written out.
bool SumOk(const std::string& line) {
    unsigned sum = 10;
    for (int i = 0; i < 48; ++i) sum += static_cast<unsigned char>(line[static_cast<size_t>(i)]);
    return strtoul(Col(line, 49, 2).c_str(), nullptr, 16) == (sum & 0xFF);
}

TEST(AhrsSimDynon, LinesAtTheRateWithTheirColumns) {
    Dynon unit(Options({"--roll=20", "--pitch=-12.3", "--heading=90", "--status=040", "--airspeed=120.5",
                        "--altitude=-250"}));
    std::string out;
    for (int ms = 0; ms <= 1000; ms += 5) {
        unit.Step(ms);
        out += unit.Output();
    }
    const std::vector<std::string> lines = Lines(out);
    EXPECT_EQ(lines.size(), 65u);  // 64 a second, from 0 through 1000 ms
    for (const std::string& l : lines) {
        ASSERT_EQ(l.size(), 53u) << l;
        EXPECT_EQ(l.substr(51), "\r\n");
        EXPECT_TRUE(SumOk(l)) << l;
        EXPECT_EQ(Col(l, 8, 4), "-123");
        EXPECT_EQ(Col(l, 12, 5), "+0200");
        EXPECT_EQ(Col(l, 17, 3), "090");
        EXPECT_EQ(Col(l, 20, 4), "1205");
        EXPECT_EQ(Col(l, 24, 5), "-0250");
        EXPECT_EQ(Col(l, 29, 4), "+000");
        EXPECT_EQ(Col(l, 33, 3), "+00");
        EXPECT_EQ(Col(l, 36, 3), "+11");  // 1/cos(20) = 1.064 g
        EXPECT_EQ(Col(l, 41, 6), "040000");
    }
    EXPECT_EQ(Col(lines[0], 1, 7), "0000000");
    EXPECT_EQ(Col(lines.back(), 1, 7), "0000010");  // 1.0 s
    EXPECT_EQ(unit.linesSent(), 65);
    // Nothing is taken from the display; what it sends is logged.
    unit.Feed("abc");
    const std::vector<std::string> log = unit.TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("received 3 bytes"), std::string::npos);
}

TEST(AhrsSimDynon, TurnAndLimits) {
    struct Case {
        std::vector<std::string> args;
        int64_t ms;
        int column, width;
        std::string expected;
    };
    const Case cases[] = {
        {{"--heading=350", "--turn=3"}, 5000, 17, 3, "005"},  // 365 wraps to 5
        {{"--heading=10", "--turn=-3"}, 5000, 17, 3, "355"},
        {{"--turn=-3"}, 0, 29, 4, "-030"},
        {{"--roll=-180"}, 0, 12, 5, "-1800"},
        {{"--roll=90"}, 0, 36, 3, "+99"},  // no lift at 90 degrees: the column's end
        {{"--pitch=-90"}, 0, 8, 4, "-900"},
        {{"--altitude=20000"}, 0, 24, 5, "+9999"},
        {{"--status=FfF"}, 0, 41, 3, "FFF"},
    };
    for (const Case& t : cases) {
        Dynon unit(Options(t.args));
        unit.Step(0);
        unit.Step(t.ms);
        const std::vector<std::string> lines = Lines(unit.Output());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(Col(lines.back(), t.column, t.width), t.expected) << t.args[0];
        EXPECT_TRUE(SumOk(lines.back()));
    }
}

TEST(AhrsSimDynon, BadLinesOnRequest) {
    Dynon unit(Options({"--bad-checksums=2", "--short-lines=3", "--noise=5", "--rate=10"}));
    std::string out;
    for (int ms = 0; ms <= 2950; ms += 10) {  // 30 lines
        unit.Step(ms);
        out += unit.Output();
    }
    int k = 0, noisy = 0;
    size_t at = 0;
    while (at < out.size()) {
        ++k;
        if (k % 5 == 0) {  // 12 bytes of noise: no LF, one CR not before an LF
            const std::string noise = out.substr(at, 12);
            EXPECT_EQ(noise.find('\n'), std::string::npos);
            EXPECT_EQ(std::count(noise.begin(), noise.end(), '\r'), 1);
            at += 12;
            ++noisy;
        }
        const size_t lf = out.find('\n', at);
        ASSERT_NE(lf, std::string::npos);
        const std::string line = out.substr(at, lf + 1 - at);
        at = lf + 1;
        if (k % 3 == 0) {
            EXPECT_EQ(line.size(), 42u) << k;
        } else {
            ASSERT_EQ(line.size(), 53u) << k;
            EXPECT_EQ(SumOk(line), k % 2 != 0) << k;
        }
    }
    EXPECT_EQ(k, 30);
    EXPECT_EQ(noisy, 6);
    int logged = 0;
    for (const std::string& l : unit.TakeLog())
        logged += l.find("noise") != std::string::npos || l.find("cut after") != std::string::npos ||
                  l.find("bad checksum") != std::string::npos;
    EXPECT_EQ(logged, 6 + 10 + 10);  // bad checksums on the even lines that are not cut
}

TEST(AhrsSimDynon, SilenceAndOptions) {
    Dynon unit(Options({"--silent-after=1", "--rate=4"}));
    std::string out;
    for (int ms = 0; ms <= 3000; ms += 10) {
        unit.Step(ms);
        out += unit.Output();
    }
    EXPECT_EQ(Lines(out).size(), 4u);  // 0, 250, 500, 750 ms

    std::string error;
    EXPECT_NE(ahrssim::MakeAhrsModel("dynon", {"--roll=10", "--turn=3", "--noise"}, &error), nullptr) << error;
    for (const char* bad : {"--roll=x", "--roll=181", "--pitch=91", "--rate=0", "--rate=500", "--status=40",
                            "--status=04G", "--status=0400", "--bad-checksums=0", "--noise=x", "--taxi", "--roll"}) {
        EXPECT_EQ(ahrssim::MakeAhrsModel("dynon", {bad}, &error), nullptr) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
