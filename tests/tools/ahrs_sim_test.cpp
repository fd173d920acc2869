// The VN-100 model of the AHRS emulator on the manual clock: register replies
// and their checksums in both modes, refused commands, settings over a reset,
// the stream at the rate set, the boot loader, the faults and the taxi circle.
// Checksums of what the unit sends are checked here with a CRC of our own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attitude/magcal/dipole.h"
#include "attitude/magcal/ellipsoid_fit.h"
#include "tests/support/test_support.h"
#include "tools/ahrs_sim/ahrs_model.h"
#include "tools/ahrs_sim/vn100_model.h"

using ahrssim::Vn100;
using ahrssim::Vn100Options;

namespace {

// Reference checksums, written out bit by bit.
unsigned RefXor(const std::string& s) {
    unsigned x = 0;
    for (unsigned char c : s) x ^= c;
    return x;
}
unsigned RefCrc(const std::string& s) {
    unsigned crc = 0;
    for (unsigned char c : s) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool in = ((c >> bit) & 1) != ((crc >> 15) & 1);
            crc = (crc << 1) & 0xFFFF;
            if (in) crc ^= 0x1021;
        }
    }
    return crc;
}

std::string Frame(const std::string& body, int bits) {
    char t[16];
    snprintf(t, sizeof t, bits == 16 ? "*%04X\r\n" : "*%02X\r\n", bits == 16 ? RefCrc(body) : RefXor(body));
    return "$" + body + t;
}

// True when a sentence (without CR LF) carries the right checksum of the mode.
bool ChecksumOk(const std::string& s, int bits) {
    const size_t star = s.find('*');
    if (s.empty() || s[0] != '$' || star == std::string::npos) return false;
    const std::string body = s.substr(1, star - 1), digits = s.substr(star + 1);
    if (digits.size() != static_cast<size_t>(bits / 4)) return false;
    return strtoul(digits.c_str(), nullptr, 16) == (bits == 16 ? RefCrc(body) : RefXor(body));
}

// A sentence as the unit sends it, without its line end.
std::string Sent(const std::string& body, int bits = 8) {
    const std::string f = Frame(body, bits);
    return f.substr(0, f.size() - 2);
}

std::string Body(const std::string& s) { return s.substr(1, s.find('*') - 1); }

std::vector<std::string> Fields(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(Body(s));
    std::string f;
    while (std::getline(in, f, ',')) out.push_back(f);
    return out;
}

// A unit on the manual clock with everything it sent kept as lines.
struct Unit {
    explicit Unit(const Vn100Options& o = Vn100Options()) : vn(o) { vn.Step(0); }
    Vn100 vn;
    int64_t t = 0;
    std::string rx;

    void Run(int64_t ms) {
        for (int64_t end = t + ms; t < end;) {
            t += 1;
            vn.Step(t);
            rx += vn.Output();
        }
    }
    void Send(const std::string& bytes) {
        vn.Feed(bytes);
        rx += vn.Output();
    }
    void Cmd(const std::string& body, int bits = 8) { Send(Frame(body, bits)); }
    // Lines received since the last call (banner and sentences).
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        size_t at = 0;
        for (size_t lf; (lf = rx.find("\r\n", at)) != std::string::npos; at = lf + 2)
            out.push_back(rx.substr(at, lf - at));
        rx.erase(0, at);
        return out;
    }
    // The replies (all but the async stream) since the last call.
    std::vector<std::string> Replies() {
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.rfind("$VNYM", 0) != 0) out.push_back(l);
        return out;
    }
    std::string Reply(const std::string& body, int bits = 8) {
        Lines();
        Cmd(body, bits);
        const std::vector<std::string> r = Replies();
        return r.size() == 1 ? r[0] : "(" + std::to_string(r.size()) + " replies)";
    }
    std::vector<std::string> Stream(int64_t ms) {
        Lines();
        Run(ms);
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.rfind("$VNYM", 0) == 0) out.push_back(l);
        return out;
    }
};

Vn100Options Opts(const std::vector<std::string>& args) {
    Vn100Options o;
    std::string error;
    for (const std::string& a : args) EXPECT_TRUE(ahrssim::ParseVn100Option(a, &o, &error)) << a << ": " << error;
    return o;
}

}  // namespace

TEST(AhrsSimVn100, ChecksumsOfBothModes) {
    EXPECT_EQ(ahrssim::VnCrc16("123456789"), 0x31C3);
    EXPECT_EQ(RefCrc("123456789"), 0x31C3u);
    for (const char* s : {"VNRRG,06,14", "VNBLD,00", "VNWRG,07,5", "VNYMR,+000.000", ""}) {
        EXPECT_EQ(ahrssim::VnXor(s), RefXor(s)) << s;
        EXPECT_EQ(ahrssim::VnCrc16(s), RefCrc(s)) << s;
    }
    EXPECT_EQ(Frame("VNRRG,06,14", 8), "$VNRRG,06,14*5C\r\n");
    EXPECT_EQ(Sent("VNFWU"), "$VNFWU*5C");
    EXPECT_EQ(Sent("VNBLD,00", 16), "$VNBLD,00*BBD4");
    EXPECT_EQ(Sent("VNBLD,05", 16), "$VNBLD,05*EB71");
}

TEST(AhrsSimVn100, AnswersEveryRegisterReadWithItsChecksum) {
    Unit u(Opts({"--firmware=1.1.150.0"}));
    const struct {
        const char* read;
        std::string reply;  // the whole reply, or its start up to the values
    } cases[] = {
        {"VNRRG,1", "$VNRRG,01,VN-100T*"},
        {"VNRRG,3", "$VNRRG,03,0100034567*"},
        {"VNRRG,4", "$VNRRG,04,1.1.150.0*"},
        {"VNRRG,6", Sent("VNRRG,06,14")},
        {"VNRRG,07", "$VNRRG,07,40*"},
        {"VNRRG,23", "$VNRRG,23,1,0,0,0,1,0,0,0,1,0,0,0*"},
        {"VNRRG,26", "$VNRRG,26,1,0,0,0,1,0,0,0,1*"},
        {"VNRRG,30", "$VNRRG,30,0,0,0,0,1,0,1*"},
        {"VNRRG,35", "$VNRRG,35,1,1,1,1*"},
        {"VNRRG,44", "$VNRRG,44,1,3,5*"},
        {"VNRRG,51", "$VNRRG,51,1,0.1,0.01*"},
        {"VNRRG,252", "$VNRRG,252,"},
    };
    for (const auto& c : cases) {
        const std::string r = u.Reply(c.read);
        EXPECT_EQ(r.rfind(c.reply, 0), 0u) << c.read << " -> " << r;
        EXPECT_TRUE(ChecksumOk(r, 8)) << r;
    }
    // The measurement: nine values, level at rest, the default field.
    const std::vector<std::string> f = Fields(u.Reply("VNRRG,252"));
    ASSERT_EQ(f.size(), 11u);
    EXPECT_NEAR(atof(f[7].c_str()), -9.80665, 1e-3);
}

TEST(AhrsSimVn100, RefusesBadCommandsAndChangesNothing) {
    Unit u;
    const Vn100::Registers before = u.vn.current();
    const struct {
        std::string sent;
        std::string error;
    } cases[] = {
        {"$VNWRG,07,25*00\r\n", Sent("VNERR,03")},  // wrong checksum
        {"$VNWRG,07,25*4\r\n", Sent("VNERR,03")},   // one digit
        {"$VNWRG,07,25*5C31\r\n", Sent("VNERR,03")},  // a wrong CRC
        {"$VNWRG,07,25*123\r\n", Sent("VNERR,03")},
        {"$VNWRG,07,25\r\n", Sent("VNERR,04")},     // no checksum
        {Frame("VNXYZ", 8), Sent("VNERR,04")},
        {Frame("VNRRG,99", 8), Sent("VNERR,08")},
        {Frame("VNWRG,1,VN", 8), Sent("VNERR,08")},  // read-only
        {Frame("VNWRG,07", 8), Sent("VNERR,05")},
        {Frame("VNWRG,35,1,0,1", 8), Sent("VNERR,05")},
        {Frame("VNWRG,35,1,0,1,1,1", 8), Sent("VNERR,06")},
        {Frame("VNWRG,07,33", 8), Sent("VNERR,07")},  // no such rate
        {Frame("VNWRG,06,15", 8), Sent("VNERR,07")},  // no such output
        {Frame("VNWRG,23,1,0,0,0,1,0,0,0,1,0,0,nan", 8), Sent("VNERR,07")},
        {Frame("VNRRG,6,1", 8), Sent("VNERR,06")},
    };
    for (const auto& c : cases) {
        u.Lines();
        u.Send(c.sent);
        const std::vector<std::string> r = u.Replies();
        ASSERT_EQ(r.size(), 1u) << c.sent;
        EXPECT_EQ(r[0], c.error) << c.sent;
    }
    EXPECT_EQ(u.vn.current(), before);
    // Every command is in the log with its verdict.
    int commands = 0, refused = 0;
    for (const std::string& l : u.vn.TakeLog()) {
        commands += l.find(" cmd $VN") != std::string::npos;
        refused += l.find("refused") != std::string::npos || l.find("bad checksum") != std::string::npos;
    }
    EXPECT_EQ(commands, static_cast<int>(std::size(cases)));
    EXPECT_GE(refused, commands);
}

TEST(AhrsSimVn100, WritesAreAcknowledgedAsTheRegisterNowStands) {
    Unit u;
    EXPECT_EQ(u.Reply("VNWRG,07,5"), Sent("VNWRG,07,5"));
    EXPECT_EQ(u.Reply("VNWRG,7,25"), Sent("VNWRG,07,25"));
    EXPECT_EQ(u.Reply("VNWRG,35,1,0,1,1"), Sent("VNWRG,35,1,0,1,1"));
    EXPECT_EQ(u.Reply("VNWRG,23,+1.0100,+0.0000,+0.0000,+0.0000,+0.9900,+0.0000,+0.0000,+0.0000,+1.0000,+0.0250,"
                      "-0.0125,+0.0000"),
              Sent("VNWRG,23,1.01,0,0,0,0.99,0,0,0,1,0.025,-0.0125,0"));
    EXPECT_EQ(u.Reply("VNRRG,23"), Sent("VNRRG,23,1.01,0,0,0,0.99,0,0,0,1,0.025,-0.0125,0"));
    EXPECT_EQ(u.Reply("VNWRG,50,12.9,0,0"), Sent("VNWRG,50,12.9,0,0"));
    for (const char* plain : {"VNWNV", "VNTAR"}) EXPECT_EQ(u.Reply(plain), Sent(plain));
    // The running firmware also takes the CRC form; its replies keep the XOR.
    EXPECT_EQ(u.Reply("VNWRG,07,40", 16), Sent("VNWRG,07,40"));
}

TEST(AhrsSimVn100, KeepsSettingsOverAResetOnlyWhenSaved) {
    Unit u(Opts({"--uptime=100"}));
    u.Cmd("VNWRG,07,25");
    u.Cmd("VNWRG,44,0,1,1");
    EXPECT_EQ(u.Reply("VNRST"), Sent("VNRST"));
    EXPECT_EQ(u.vn.resets(), 1);
    EXPECT_EQ(u.Reply("VNRRG,7"), Sent("VNRRG,07,40"));
    EXPECT_EQ(u.Reply("VNRRG,44"), Sent("VNRRG,44,1,3,5"));

    u.Cmd("VNWRG,07,25");
    u.Cmd("VNWRG,30,3,1,0,0,1,0,1");
    EXPECT_EQ(u.Reply("VNWNV"), Sent("VNWNV"));
    u.Cmd("VNWRG,07,5");  // changed after the save: lost
    u.Cmd("VNRST");
    EXPECT_EQ(u.Reply("VNRRG,7"), Sent("VNRRG,07,25"));
    EXPECT_EQ(u.vn.saved().at(7), std::vector<double>{25});
    // The restarted unit is quiet a moment, then counts its run time from 0.
    u.Lines();
    EXPECT_TRUE(u.Stream(90).empty());
    const std::vector<std::string> s = u.Stream(100);
    ASSERT_FALSE(s.empty());
    const std::vector<std::string> f = Fields(s.front());
    ASSERT_GE(f.size(), 14u);
    EXPECT_EQ(f[13][0], 'T');
    EXPECT_LE(atol(f[13].c_str() + 1), 40);

    // Factory settings: saved ones gone too.
    u.Cmd("VNRFS");
    EXPECT_EQ(u.Reply("VNRRG,7"), Sent("VNRRG,07,40"));
    EXPECT_EQ(u.vn.saved(), Vn100::Factory());
}

TEST(AhrsSimVn100, StreamsAtTheRateAndTypeSet) {
    Unit u(Opts({"--roll=20", "--pitch=5", "--heading=270", "--uptime=40"}));
    // Factory output: YMR at 40 Hz without "T" and "S".
    std::vector<std::string> s = u.Stream(1000);
    EXPECT_NEAR(static_cast<double>(s.size()), 40, 1);
    EXPECT_EQ(Fields(s.back()).size(), 13u);
    for (const std::string& l : s) EXPECT_TRUE(ChecksumOk(l, 8)) << l;

    u.Cmd("VNWRG,30,3,1,0,0,1,0,1");
    const struct {
        const char* write;
        const char* name;
        double perSecond;
    } rates[] = {
        {"VNWRG,07,5", "$VNYMR", 5}, {"VNWRG,07,25", "$VNYMR", 25}, {"VNWRG,06,246", "$VNYMF", 25},
        {"VNWRG,07,50", "$VNYMF", 50}, {"VNWRG,06,0", "", 0},
    };
    for (const auto& r : rates) {
        u.Cmd(r.write);
        u.Run(200);  // settle on the new schedule
        s = u.Stream(2000);
        EXPECT_NEAR(static_cast<double>(s.size()), 2 * r.perSecond, 1) << r.write;
        for (const std::string& l : s) {
            EXPECT_EQ(l.rfind(r.name, 0), 0u) << l;
            EXPECT_TRUE(ChecksumOk(l, 8)) << l;
        }
        if (s.empty()) continue;
        const std::vector<std::string> f = Fields(s.back());
        ASSERT_EQ(f.size(), 15u) << s.back();
        EXPECT_DOUBLE_EQ(atof(f[1].c_str()), -90.0);  // yaw in -180..180
        EXPECT_DOUBLE_EQ(atof(f[2].c_str()), 5.0);
        EXPECT_DOUBLE_EQ(atof(f[3].c_str()), 20.0);
        EXPECT_NEAR(atof(f[8].c_str()), 0, 1e-3);  // coordinated: no side force
        EXPECT_NEAR(atof(f[9].c_str()), -9.80665 * cos(5 * M_PI / 180) / cos(20 * M_PI / 180), 2e-3);
        // "T": 200 counts per second of run time.
        EXPECT_EQ(f[13][0], 'T');
        EXPECT_NEAR(atof(f[13].c_str() + 1) / 200.0, 40 + u.t / 1000.0 - 0.5 / r.perSecond, 0.5 / r.perSecond + 0.01);
        EXPECT_EQ(f[14], "S0400");  // factory register 44: the onboard iron estimate in use
    }
}

// Register 44 as the unit holds it: its values checked, kept over a reset only
// when saved, and shown in the status word (bit 10 while the estimate is in
// use); further status bits from the option, in their time window.
TEST(AhrsSimVn100, MagnetometerControlAndTheStatusWord) {
    Unit u(Opts({"--status=0002:2:3", "--status=0004:2.5"}));
    u.Cmd("VNWRG,30,3,1,0,0,1,0,1");
    const Vn100::Registers before = u.vn.current();
    for (const char* bad : {"VNWRG,44,3,1,1", "VNWRG,44,0,4,1", "VNWRG,44,0,1,0", "VNWRG,44,0,1,6", "VNWRG,44,0,1"})
        EXPECT_EQ(u.Reply(bad).rfind("$VNERR,", 0), 0u) << bad;
    EXPECT_EQ(u.vn.current(), before);
    auto lastStatus = [&u] {
        const std::vector<std::string> s = u.Stream(200);
        return s.empty() ? std::string("(none)") : Fields(s.back()).back();
    };
    const struct {
        const char* write;  // register 44, or nothing
        int64_t runMs;      // then the stream runs this long
        const char* status;
    } steps[] = {
        {nullptr, 0, "S0400"},             // factory 1,3,5
        {"VNWRG,44,0,1,1", 0, "S0000"},    // ground mode
        {"VNWRG,44,1,0,5", 0, "S0000"},    // estimating, not applied
        {"VNWRG,44,1,3,1", 0, "S0400"},
        {"VNWRG,44,2,3,1", 0, "S0000"},    // a reset of the estimate
        {nullptr, 1100, "S0002"},          // 2.0 .. 3.0 s: a bad attitude solution
        {nullptr, 300, "S0006"},           // from 2.5 s gyro saturation too
        {nullptr, 300, "S0004"},
    };
    for (const auto& st : steps) {
        if (st.write != nullptr) {
            EXPECT_EQ(u.Reply(st.write).rfind("$VNWRG,44,", 0), 0u) << st.write;
        }
        u.Run(st.runMs);
        EXPECT_EQ(lastStatus(), st.status) << (st.write ? st.write : "") << " at " << u.t;
    }
    EXPECT_EQ(u.Reply("VNRRG,44"), Sent("VNRRG,44,2,3,1"));
    u.Cmd("VNRST");
    EXPECT_EQ(u.Reply("VNRRG,44"), Sent("VNRRG,44,1,3,5"));  // not saved
    u.Cmd("VNWRG,44,0,1,1");
    u.Cmd("VNWNV");
    u.Cmd("VNRST");
    EXPECT_EQ(u.Reply("VNRRG,44"), Sent("VNRRG,44,0,1,1"));
}

TEST(AhrsSimVn100, BootLoaderBannerAndACodePerRecord) {
    Unit u(Opts({"--firmware=1.1.144.2", "--upgrade-to=2.0.0.1", "--fw-code=1:5:2", "--fw-code=3:1"}));
    EXPECT_EQ(u.Reply("VNFWU"), Sent("VNFWU"));  // the acknowledgement in the old mode
    EXPECT_TRUE(u.vn.inBootLoader());
    EXPECT_EQ(u.vn.checksumBits(), 16);
    EXPECT_TRUE(u.Stream(500).empty());  // no output, no banner until a blank
    u.Send("  ");
    u.Send("  ");
    const std::vector<std::string> banner = u.Lines();
    ASSERT_EQ(banner.size(), 1u);
    EXPECT_EQ(banner[0].rfind("VectorNav Bootloader v", 0), 0u);
    EXPECT_GE(banner[0].size() + 2, 30u);

    const struct {
        std::string sent;
        std::string reply;
    } steps[] = {
        {Frame("VNBLD,10000000AA", 16), Sent("VNBLD,00", 16)},
        {Frame("VNBLD,10001000BB", 8), Sent("VNBLD,05", 16)},  // 8-bit checksum: refused
        {Frame("VNBLD,10001000BB", 16), Sent("VNBLD,05", 16)},  // record 1: code 5 twice (fault)
        {Frame("VNBLD,10001000BB", 16), Sent("VNBLD,05", 16)},
        {Frame("VNBLD,10001000BB", 16), Sent("VNBLD,00", 16)},
        {Frame("VNBLD,NOT-HEX", 16), Sent("VNBLD,01", 16)},
        {Frame("VNBLD,10002000CC", 16), Sent("VNBLD,00", 16)},
        {Frame("VNBLD,10003000DD", 16), Sent("VNBLD,01", 16)},  // record 3: code 1 every time (fault)
        {Frame("VNBLD,10003000DD", 16), Sent("VNBLD,01", 16)},
    };
    for (const auto& st : steps) {
        u.Lines();
        u.Send(st.sent);
        const std::vector<std::string> r = u.Replies();
        ASSERT_EQ(r.size(), 1u) << st.sent;
        EXPECT_EQ(r[0], st.reply) << st.sent;
        EXPECT_TRUE(ChecksumOk(r[0], 16)) << r[0];
    }
    EXPECT_EQ(u.vn.records(), (std::vector<std::string>{"10000000AA", "10001000BB", "10002000CC"}));
    // A reset leaves the boot loader with the old firmware.
    u.Cmd("VNRST", 16);
    EXPECT_FALSE(u.vn.inBootLoader());
    u.Run(200);
    EXPECT_EQ(u.Reply("VNRRG,4"), Sent("VNRRG,04,1.1.144.2"));

    // A whole image ends with the end record: the unit restarts on the new one.
    testsupport::TempRoot root;
    std::string error;
    ASSERT_TRUE(ahrssim::WriteVn100Image(root.home(), "2.0.0.1", 5, &error)) << error;
    EXPECT_EQ(testsupport::ReadFile(root.Path("ahrsInfo.txt")), "Version:2.0.0.1\r\nFileName:VN100_2.0.0.1.vnx\r\n");
    std::ifstream image(root.Path("VN100_2.0.0.1.vnx"));
    std::vector<std::string> records;
    for (std::string line; std::getline(image, line);) records.push_back(line.substr(1, line.size() - 2));
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records.back(), "00000001FF");

    Unit v(Opts({"--upgrade-to=2.0.0.1"}));
    v.Cmd("VNFWU");
    v.Send(" ");
    for (const std::string& r : records) EXPECT_EQ(v.Reply("VNBLD," + r, 16), Sent("VNBLD,00", 16)) << r;
    EXPECT_EQ(v.vn.records(), records);
    v.Run(300);
    EXPECT_FALSE(v.vn.inBootLoader());
    EXPECT_EQ(v.Reply("VNRRG,4"), Sent("VNRRG,04,2.0.0.1"));
}

TEST(AhrsSimVn100, FaultsOnRequest) {
    {  // Silence: nothing at all from 1 s on, commands still logged.
        Unit u(Opts({"--silent-after=1"}));
        EXPECT_FALSE(u.Stream(900).empty());
        u.Run(100);
        EXPECT_TRUE(u.Stream(5000).empty());
        u.Cmd("VNRRG,4");
        u.Cmd("VNRST");
        u.Run(1000);
        EXPECT_TRUE(u.Lines().empty());
        bool logged = false;
        for (const std::string& l : u.vn.TakeLog()) logged = logged || l.find("cmd $VNRRG,4*") != std::string::npos;
        EXPECT_TRUE(logged);
    }
    {  // No "S" though asked for.
        Unit u(Opts({"--no-status"}));
        u.Cmd("VNWRG,30,3,1,0,0,1,0,1");
        const std::vector<std::string> s = u.Stream(200);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s.back().find(",S"), std::string::npos);
        EXPECT_NE(s.back().find(",T"), std::string::npos);
    }
    {  // Aiding: not acknowledged, or read back off.
        Unit u(Opts({"--no-aiding-ack"}));
        EXPECT_EQ(u.Reply("VNWRG,50,12.9,0,0"), "(0 replies)");
        Unit v(Opts({"--no-aiding-ack=1:2"}));
        EXPECT_EQ(v.Reply("VNWRG,50,12.9,0,0"), Sent("VNWRG,50,12.9,0,0"));
        v.Run(1000);
        EXPECT_EQ(v.Reply("VNWRG,50,12.9,0,0"), "(0 replies)");
        v.Run(1000);
        EXPECT_EQ(v.Reply("VNWRG,50,12.9,0,0"), Sent("VNWRG,50,12.9,0,0"));
        Unit w(Opts({"--readback-offset=30"}));
        const std::vector<std::string> f = Fields(w.Reply("VNWRG,50,10.0,0,0"));
        ASSERT_EQ(f.size(), 5u);
        EXPECT_NEAR(atof(f[2].c_str()), 10.0 + 30 * 0.5144444, 1e-4);
    }
    {  // Every second sentence with a wrong checksum.
        Unit u(Opts({"--bad-checksums=2"}));
        const std::vector<std::string> s = u.Stream(1000);
        ASSERT_GE(s.size(), 38u);
        int bad = 0;
        for (const std::string& l : s) bad += !ChecksumOk(l, 8);
        EXPECT_EQ(bad, static_cast<int>(s.size()) / 2);
    }
}

TEST(AhrsSimVn100, TaxiCircleTurnsTheIronDistortedField) {
    Unit u(Opts({"--taxi=20", "--hard-iron=0.05,-0.03,0.02", "--soft-iron=1.1,0.9,1", "--field=0.2,0.45"}));
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9, z = 0, turned = 0, lastYaw = 0;
    bool first = true;
    for (int i = 0; i < 400; ++i) {  // one circle, a measurement every 50 ms
        u.Run(50);
        const std::vector<std::string> f = Fields(u.Reply("VNRRG,252"));
        ASSERT_EQ(f.size(), 11u);
        const double x = atof(f[2].c_str()), y = atof(f[3].c_str());
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        z = atof(f[4].c_str());
        EXPECT_NEAR(atof(f[10].c_str()), 2 * M_PI / 20, 1e-6);  // yaw rate
        double yaw, pitch, roll;
        u.vn.Attitude(&yaw, &pitch, &roll);
        if (!first) turned += std::remainder(yaw - lastYaw, 360.0);
        first = false, lastYaw = yaw;
    }
    EXPECT_NEAR(turned, 360 - 0.9, 0.1);
    EXPECT_NEAR((minX + maxX) / 2, 0.05, 1e-3);
    EXPECT_NEAR((minY + maxY) / 2, -0.03, 1e-3);
    EXPECT_NEAR((maxX - minX) / 2, 0.2 * 1.1, 1e-3);
    EXPECT_NEAR((maxY - minY) / 2, 0.2 * 0.9, 1e-3);
    EXPECT_NEAR(z, 0.45 + 0.02, 1e-4);
    // The stream's magnetometer is compensated by register 23.
    u.Cmd("VNWRG,23,0.9090909,0,0,0,1.1111111,0,0,0,1,0.05,-0.03,0.02");
    u.Cmd("VNWRG,30,3,1,0,0,1,0,1");
    for (const std::string& l : u.Stream(1000)) {
        const std::vector<std::string> f = Fields(l);
        const double h = std::hypot(atof(f[4].c_str()), atof(f[5].c_str()));
        EXPECT_NEAR(h, 0.2, 2e-4) << l;
        EXPECT_NEAR(atof(f[6].c_str()), 0.45, 2e-4) << l;
    }
}

TEST(AhrsSimVn100, CountedTaxiStartsWithTheCalibrationAndStops) {
    Unit u(Opts({"--taxi=10:1.5", "--heading=90"}));
    double yaw, pitch, roll;
    u.Run(5000);
    u.vn.Attitude(&yaw, &pitch, &roll);
    EXPECT_DOUBLE_EQ(yaw, 90);
    u.Reply("VNRRG,252");  // the first measurement starts it
    u.Run(2500);
    u.vn.Attitude(&yaw, &pitch, &roll);
    EXPECT_NEAR(yaw, 180, 0.1);
    std::vector<std::string> f = Fields(u.Reply("VNRRG,252"));
    ASSERT_EQ(f.size(), 11u);
    EXPECT_NEAR(atof(f[10].c_str()), 2 * M_PI / 10, 1e-6);
    u.Run(20000);  // one and a half turns, then standing
    u.vn.Attitude(&yaw, &pitch, &roll);
    EXPECT_NEAR(yaw, -90, 1e-6);
    f = Fields(u.Reply("VNRRG,252"));
    EXPECT_EQ(atof(f[10].c_str()), 0);
}

TEST(AhrsSimVn100, DipoleFieldAndOptions) {
    double h = 0, z = 0;
    ahrssim::DipoleField(80.08, -72.21, &h, &z);
    EXPECT_NEAR(h, 0, 1e-6);
    EXPECT_NEAR(z, 0.624, 1e-9);
    ahrssim::DipoleField(9.92, 107.79, &h, &z);
    EXPECT_NEAR(h, 0.312, 1e-9);
    EXPECT_NEAR(z, 0, 1e-9);

    std::string error;
    EXPECT_EQ(ahrssim::MakeAhrsModel("xyz", {}, &error), nullptr);
    EXPECT_EQ(error, "unknown model: xyz");
    EXPECT_NE(ahrssim::MakeAhrsModel("vn100", {"--roll=20", "--taxi", "--fw-code=4:8:1"}, &error), nullptr) << error;
    for (const char* bad : {"--roll=abc", "--taxi=0", "--taxi=10:0", "--taxi=10:1:2", "--fw-code=4", "--fw-code=a:1",
                            "--firmware=1.x", "--hard-iron=1,2", "--soft-iron=1,2,3,4", "--bad-checksums=0",
                            "--frobnicate", "--no-status=1", "--no-aiding-ack=2:1", "--status", "--status=12345",
                            "--status=xy", "--status=0002:3:2", "--status=0002:-1"})
        EXPECT_EQ(ahrssim::MakeAhrsModel("vn100", {bad}, &error), nullptr) << bad;
}

// A taxi circle read as the calibration page reads it (a measurement every
// 50 ms, the acceptance rule, a full turn and more than 200 samples), fitted by
// the display's own fit: the offset found is the emulator's hard iron within
// 0.005 gauss, and the compensated samples lie near the fit's 1.788.
TEST(AhrsSimVn100, TaxiCircleFitsBackToItsIron) {
    const std::array<double, 3> hard{0.08, -0.05, 0.03};
    const struct {
        const char* soft;
        double sx, sy, sz;
    } cases[] = {{"--soft-iron=1,1,1", 1, 1, 1}, {"--soft-iron=1.1,0.92,1", 1.1, 0.92, 1}};
    for (const auto& c : cases) {
        Unit u(Opts({"--taxi=30", "--hard-iron=0.08,-0.05,0.03", c.soft, "--field-at=0,0"}));
        double h = 0, z = 0;
        magcal::CalcDipoleField(0, 0, &h, &z);
        std::vector<double> store(magcal::kStoreRows * magcal::kStoreCols);
        std::array<double, 3> lastMag{}, accelMean{};
        double count = 0, turned = 0, lastHeading = 0;
        bool first = true;
        for (int i = 0; i < 20 * 60 * 5 && !(count > 200 && std::fabs(turned) > 3600); ++i) {
            u.Run(50);
            const std::vector<std::string> f = Fields(u.Reply("VNRRG,252"));
            ASSERT_EQ(f.size(), 11u);
            std::array<double, 9> meas{};
            for (int k = 0; k < 9; ++k) meas[k] = atof(f[2 + k].c_str());
            if (magcal::AcceptMagSample(meas, lastMag, count, accelMean) != 1.0) continue;
            const int row = static_cast<int>(count);
            ASSERT_LT(row, magcal::kStoreRows);
            for (int k = 0; k < 6; ++k) store[row + magcal::kStoreRows * k] = meas[k];
            lastMag = {meas[0], meas[1], meas[2]};
            count += 1;
            double yaw, pitch, roll;
            u.vn.Attitude(&yaw, &pitch, &roll);
            const double heading = std::round(std::fmod(yaw + 360, 360) * 10);
            if (!first) turned += std::remainder(heading - lastHeading, 3600.0);
            first = false, lastHeading = heading;
        }
        ASSERT_GT(count, 200) << c.soft;
        std::array<double, 12> result{};
        std::string message;
        magcal::FitEllipsoid(magcal::SampleView(store.data(), store.size()), count, accelMean, h, z, result, message);
        EXPECT_EQ(message, "") << c.soft;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(result[9 + k], hard[k], 0.005) << c.soft << " offset " << k;
        // Compensated, every sample has about the same magnitude.
        double lo = 1e9, hi = 0;
        for (int row = 0; row < static_cast<int>(count); ++row) {
            double m[3], comp[3];
            for (int k = 0; k < 3; ++k) m[k] = store[row + magcal::kStoreRows * k] - result[9 + k];
            for (int k = 0; k < 3; ++k)
                comp[k] = result[3 * k] * m[0] + result[3 * k + 1] * m[1] + result[3 * k + 2] * m[2];
            const double mag = std::sqrt(comp[0] * comp[0] + comp[1] * comp[1] + comp[2] * comp[2]);
            lo = std::min(lo, mag), hi = std::max(hi, mag);
        }
        // The one-pass estimator leaves a little of a soft-iron scale (the raw
        // field spreads by 9 % here, the compensated one by under 3 %).
        EXPECT_GT(lo, 1.788 * 0.96) << c.soft;
        EXPECT_LT(hi, 1.788 * 1.04) << c.soft;
    }
    // The emulator's dipole is the display's.
    for (const auto& [lat, lon] : std::vector<std::pair<double, double>>{{0, 0}, {47.5, -122.3}, {-33.9, 151.2}}) {
        double h1, z1, h2, z2;
        ahrssim::DipoleField(lat, lon, &h1, &z1);
        magcal::CalcDipoleField(lat, lon, &h2, &z2);
        EXPECT_NEAR(h1, h2, 1e-9);
        EXPECT_NEAR(z1, z2, 1e-9);
    }
}
