// The serial autopilot link: status sentences from the autopilot (through a
// pseudo-terminal on its port, and as whole messages), the engage and
// disengage requests it is sent, the link watchdog and the status events, and
// the engage and disengage sounds with their one-second gap, on the manual
// clock. The sounds go to a fake command runner.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/cmdqueue.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/sounds.h"
#include "devices/serial.h"
#include "instruments/instruments.h"
#include "autopilot/trutrak_protocol.h"
#include "platform/paths.h"
#include "tests/autopilot/ap_fixture.h"
#include "tests/support/fake_runner.h"
#include "tools/pty_link.h"

namespace {

using aptest::SentEvent;
using aptest::g_events;

constexpr uint32_t kSecond = 0x8000;
const char* const kPaths[kSerialUartCount] = {"/dev/ttyS2", "/dev/ttyS1", "/dev/ttySPI0", "/dev/ttyS0", "/dev/ttySPI1"};

// A whole sentence with its checksum and line end.
std::string Sentence(const std::string& body) {
    char out[256];
    const int n = trutrak::Build(out, sizeof out, body.c_str());
    return std::string(out, static_cast<size_t>(n));
}

class TruTrakLinkTest : public aptest::ApTest {
protected:
    void SetUp() override {
        ApTest::SetUp();
        ResetSerialState();
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        ExecQueueInit();
        for (int id = 1; id <= kSoundCount; ++id) G_sounds[id] = SOUND_FILE{};
        ASSERT_TRUE(PlatformMakeDirs("/home/root/sounds"));
        for (const char* f : {"APENGAGE.QSW", "APDISENGAGE.QSW"})
            ASSERT_TRUE(testsupport::WriteFile(root.Path(std::string("sounds/") + f), "RIFF"));
    }
    void TearDown() override {
        for (int s = 0; s < kFileSlotCount; ++s)
            if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
        for (auto& p : ptys_) p.reset();
        ResetSerialState();
        runner_.Stop();
        unsetenv("COCKPIT_PORT_OFFSET");
        ApTest::TearDown();
    }
    // The autopilot on the ports given (kind 31), each a pty, set up as at start.
    void Autopilot(std::initializer_list<int> ports) {
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        for (int p : ports) {
            ptys_[p] = std::make_unique<PtyLink>(root.Path(kPaths[p]));
            ASSERT_TRUE(ptys_[p]->ok()) << ptys_[p]->error();
            G_Serial[p].func = 31;
        }
        InitSerialPorts();
    }
    // Everything the display wrote to a port so far (waits briefly for more).
    std::string Written(int port) {
        std::string got;
        char buf[256];
        while (testsupport::WaitReadable(ptys_[port]->master(), 200)) {
            const ssize_t n = read(ptys_[port]->master(), buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    // Device to display: bytes into the port's pty, through the dispatcher
    // and the port's framer.
    void Send(int port, const std::string& bytes) {
        ASSERT_TRUE(WriteAll(ptys_[port]->master(), bytes.data(), bytes.size(), 2000));
        for (int pass = 0; pass < 200 && SerialRxCount(port) < static_cast<int>(bytes.size()); ++pass) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0 + port), 100);
            TickAdvanceManual(kDispatchRearmTicks + 1);
            QXS_fileDispatch();
        }
        PollSerialFramers();
    }
    static void Parse(const std::string& s) {
        std::vector<uint8_t> copy(s.begin(), s.end());
        copy.push_back(0);
        ParseTruTrakMsg(copy.data(), static_cast<int32_t>(s.size()), 2);
    }
    // The log lines since the last Mark().
    void Mark() { mark_ = testsupport::LogLines(root).size(); }
    std::vector<std::string> Since() const {
        std::vector<std::string> all = testsupport::LogLines(root);
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end()};
    }
    std::string SinceText() const {
        std::string t;
        for (const std::string& l : Since()) t += l + "\n";
        return t;
    }
    int LoggedCount(const std::string& line) const {
        int n = 0;
        for (const std::string& l : Since()) n += l == line ? 1 : 0;
        return n;
    }
    int LoggedStarting(const std::string& start) const {
        int n = 0;
        for (const std::string& l : Since()) n += l.rfind(start, 0) == 0 ? 1 : 0;
        return n;
    }
    int Played(const std::string& name) const { return LoggedCount("INFO: Playing " + name); }
    static int Events(int32_t code) {
        int n = 0;
        for (const SentEvent& e : g_events) n += e.code == code ? 1 : 0;
        return n;
    }

    testsupport::FakeCommandRunner runner_;
    std::unique_ptr<PtyLink> ptys_[kSerialUartCount];
    size_t mark_ = 0;
};

// The status sentence, good and bad, from a disengaged link without trim.
struct StatusCase {
    const char* name;
    std::string sentence;
    int32_t engaged, trim, alive;  // afterwards
    int engageSounds;
    const char* logLine;           // a line that must be logged, or nullptr
};

TEST_F(TruTrakLinkTest, StatusSentencesGoodAndBad) {
    const std::string nineteen(19, 'x');
    const std::vector<StatusCase> cases = {
        {"engaged, trim up", Sentence("PTFSA,1,UP,1,2,3,4"), 1, 1, 1, 1, nullptr},
        {"engaged 2, trim down", Sentence("PTFSA,2,DN,,,,"), 2, -1, 1, 1, nullptr},
        {"disengaged, no trim", Sentence("PTFSA,0,,,,,"), 0, 0, 1, 0, nullptr},
        {"trim by its first two characters", Sentence("PTFSA,1,UPPER,,,,"), 1, 1, 1, 1, nullptr},
        {"lower-case trim is none", Sentence("PTFSA,1,up,,,,"), 1, 0, 1, 1, nullptr},
        {"one-letter trim is none", Sentence("PTFSA,1,D,,,,"), 1, 0, 1, 1, nullptr},
        {"19-character fields are read", Sentence("PTFSA,1,DN," + nineteen + ",,," + nineteen), 1, -1, 1, 1, nullptr},
        {"lower-case checksum digits", [] {
             std::string s = Sentence("PTFSA,2,DN,,,,");
             for (size_t i = s.find('*'); i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(s[i]));
             return s;
         }(), 2, -1, 1, 1, nullptr},
        {"five fields after the name", Sentence("PTFSA,1,UP,,,"), 0, 0, 0, 0,
         "INFO: PTFSA message recieved with incorrect number of fields."},
        {"seven fields after the name", Sentence("PTFSA,1,UP,,,,,"), 0, 0, 0, 0,
         "INFO: PTFSA message recieved with incorrect number of fields."},
        {"forty commas", Sentence("PTFSA,1,UP" + std::string(38, ',')), 0, 0, 0, 0,
         "INFO: PTFSA message recieved with incorrect number of fields."},
        {"odd mode character", Sentence("PTFSA,X,UP,,,,"), 0, 1, 1, 0, "INFO: PTFSA Invalid Mode."},
        {"two mode characters", Sentence("PTFSA,11,,,,,"), 0, 0, 1, 0, "INFO: PTFSA Invalid Mode."},
        {"empty mode", Sentence("PTFSA,,DN,,,,"), 0, -1, 1, 0, "INFO: PTFSA Invalid Mode."},
        {"a 20-character field", Sentence("PTFSA,1,UP," + nineteen + "x,,,"), 0, 0, 0, 0, nullptr},
        {"a 300-character name", Sentence(std::string(300, 'P') + ",1,UP,,,,"), 0, 0, 0, 0, nullptr},
        {"wrong checksum", "$PTFSA,1,UP,,,,*00\r\n", 0, 0, 0, 0, nullptr},
        {"no checksum", "$PTFSA,1,UP,,,,\r\n", 0, 0, 0, 0, nullptr},
        {"a '*' without digits", "$PTFSA,1,UP,,,,*\r\n", 0, 0, 0, 0, nullptr},
        {"one checksum digit", "$PTFSA,1,UP,,,,*4\r\n", 0, 0, 0, 0, nullptr},
        {"not hexadecimal", "$PTFSA,1,UP,,,,*G1\r\n", 0, 0, 0, 0, nullptr},
        {"another sentence", Sentence("GPRMC,123519,A,4807.038,N"), 0, 0, 0, 0,
         "INFO: TRUTRAK Unknown NEMA msg recieved: GPRMC"},
        {"nothing but '$'", "$\r\n", 0, 0, 0, 0, "INFO: TRUTRAK Unknown NEMA msg recieved: "},
        {"no '$'", "PTFSA,1,UP,,,,*00\r\n", 0, 0, 0, 0, "INFO: TRUTRAK BOM error."},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        ResetInstrumentState();
        Mark();
        TickAdvanceManual(10 * kSecond);
        Parse(c.sentence);
        EXPECT_EQ(G_Autopilot.apEngaged, c.engaged);
        EXPECT_EQ(G_Autopilot.apTrim, c.trim);
        EXPECT_EQ(G_Autopilot.apLinkAlive, c.alive);
        EXPECT_EQ(G_Autopilot.apDataFlag, c.alive);
        EXPECT_EQ(Played("AP_ENGAGE"), c.engageSounds);
        EXPECT_EQ(Played("AP_DISENGAGE"), 0);
        if (c.logLine != nullptr) {
            EXPECT_EQ(LoggedCount(c.logLine), 1) << SinceText();
        }
        // A taken sentence tells the other displays; a dropped one nothing.
        const std::vector<SentEvent> want = c.alive ? std::vector<SentEvent>{{38, c.engaged, 0, 0}, {39, c.trim, 0, 0}}
                                                    : std::vector<SentEvent>{};
        EXPECT_EQ(g_events, want);
    }
}

// Checksum and field errors: dropped, logged at most once a second.
TEST_F(TruTrakLinkTest, CorruptedSentencesAreLoggedOnceASecond) {
    Mark();
    for (int i = 0; i < 5; ++i) Parse("$PTFSA,1,UP,,,,*00\r\n");
    Parse("$PTFSA,1,UP," + std::string(25, 'x') + ",,,*00\r\n");
    EXPECT_EQ(LoggedStarting("MSG_ERR(port2):1 TRUTRAK PTFSA CRC @"), 1)
        << SinceText();
    TickAdvanceManual(kSecond + 1);
    Parse("$PTFSA,1,UP,,,,\r\n");
    EXPECT_EQ(LoggedStarting("MSG_ERR(port2):"), 2) << SinceText();
    EXPECT_EQ(LoggedStarting("MSG_ERR(port2):6 TRUTRAK PTFSA CRC @"), 1)
        << SinceText();
    TickAdvanceManual(kSecond + 1);
    Parse("$PTFSA,1,UP," + std::string(25, 'x') + ",,,*00\r\n");
    EXPECT_EQ(LoggedStarting("MSG_ERR(port2): TRUTRAK field over 19 characters @"), 1)
        << SinceText();
    EXPECT_EQ(G_Autopilot.apEngaged, 0);
    EXPECT_EQ(G_Autopilot.apLinkAlive, 0);
    EXPECT_TRUE(g_events.empty());
}

// Through the port: the set-up installs the '$' framer and the parser and
// finds the port; a sentence in pieces with noise before it is read once.
TEST_F(TruTrakLinkTest, SentenceInPiecesThroughThePort) {
    Autopilot({2});
    EXPECT_EQ(G_Serial[2].fpFramer, SerialFrameNmea);
    EXPECT_EQ(G_Serial[2].fpMsgParse, ParseTruTrakMsg);
    EXPECT_EQ(TruTrakFindPort(), 1);
    EXPECT_EQ(G_Autopilot.apPort, 2);
    const std::string s = Sentence("PTFSA,2,DN,0,0,0,0");
    Send(2, "\x01\xff" + s.substr(0, 5));
    Send(2, s.substr(5, 9));
    EXPECT_EQ(G_Autopilot.apLinkAlive, 0);
    Send(2, s.substr(14) + Sentence("PTFSA,2,UP,0,0,0,0").substr(0, 12));
    EXPECT_EQ(G_Autopilot.apEngaged, 2);
    EXPECT_EQ(G_Autopilot.apTrim, -1);
    EXPECT_EQ(Played("AP_ENGAGE"), 1);
    EXPECT_EQ(Events(38), 1);
}

// The port is looked up once per re-scan request and kept.
TEST_F(TruTrakLinkTest, PortLookedUpOncePerRescan) {
    EXPECT_EQ(TruTrakFindPort(), 0);
    EXPECT_EQ(G_Autopilot.apPort, 5);
    G_Serial[3].func = 31;
    G_Serial[1].func = 31;
    EXPECT_EQ(TruTrakFindPort(), 0);  // kept until asked again
    TruTrakRequestRescan();
    EXPECT_EQ(TruTrakFindPort(), 1);
    EXPECT_EQ(G_Autopilot.apPort, 1);  // the lowest
    G_Serial[1].func = 0;
    G_Serial[3].func = 0;
    EXPECT_EQ(TruTrakFindPort(), 1);
    TruTrakRequestRescan();
    EXPECT_EQ(TruTrakFindPort(), 0);
    EXPECT_EQ(G_Autopilot.apPort, 5);
}

struct RequestCase {
    const char* name;
    int32_t engaged;  // before
    int32_t state;    // asked for
    const char* written;
    const char* logLine;
};

// The requests on every autopilot port, in the normal mode.
TEST_F(TruTrakLinkTest, RequestsToEveryAutopilotPort) {
    Autopilot({2, 4});
    const std::vector<RequestCase> cases = {
        {"engage (the key's 2)", 0, 2, "$PTFSB,1*4E\r\n", "INFO: User Req Autopilot ENGAGE"},
        {"engage 1", 0, 1, "$PTFSB,1*4E\r\n", "INFO: User Req Autopilot ENGAGE"},
        {"disengage", 1, 0, "$PTFSB,0*4F\r\n", "INFO: User Req Autopilot DISENGAGE"},
        {"engage while engaged", 2, 2, "", nullptr},
        {"disengage while disengaged", 0, 0, "", nullptr},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Mark();
        g_events.clear();
        G_Autopilot.apEngaged = c.engaged;
        TruTrakRequestEngage(c.state);
        EXPECT_EQ(Written(2), c.written);
        EXPECT_EQ(Written(4), c.written);
        EXPECT_EQ(G_Autopilot.apEngaged, c.engaged);  // until the autopilot says so
        EXPECT_TRUE(g_events.empty());
        if (c.logLine != nullptr)
            EXPECT_EQ(LoggedCount(c.logLine), 1) << SinceText();
        else
            EXPECT_TRUE(Since().empty()) << SinceText();
    }
}

// Without the port the request goes to the other display; in the GPS-instrument
// and simulation modes the key works without an autopilot answering.
struct ModeCase {
    const char* name;
    uint8_t systemMode;
    bool port;
    int32_t dataFlag;
    int32_t engagedBefore;
    int32_t state;
    std::vector<SentEvent> events;
    int32_t engagedAfter;
    const char* sound;  // played, or nullptr
};

TEST_F(TruTrakLinkTest, RequestsWithoutTheAutopilotOrItsAnswer) {
    const std::vector<ModeCase> cases = {
        {"normal, no port", 0, false, 0, 0, 2, {{38, 2, 0, 0}}, 0, nullptr},
        {"simulation, no port", 4, false, 0, 0, 2, {{38, 2, 0, 0}, {38, 2, 0, 0}}, 2, "AP_ENGAGE"},
        {"GPS instruments, no port, engage 1", 3, false, 0, 0, 1, {{38, 1, 0, 0}, {38, 1, 0, 0}}, 1, "AP_ENGAGE"},
        {"GPS instruments, no port, disengage", 3, false, 0, 2, 0, {{38, 0, 0, 0}, {38, 0, 0, 0}}, 0,
         "AP_DISENGAGE"},
        {"simulation, already engaged", 4, false, 0, 2, 2, {}, 2, nullptr},
        {"simulation, silent autopilot", 4, true, 0, 0, 2, {{38, 2, 0, 0}}, 2, "AP_ENGAGE"},
        {"simulation, autopilot answering", 4, true, 1, 0, 2, {}, 0, nullptr},
        {"simulation, state 7 from the link", 4, true, 0, 0, 7, {{38, 1, 0, 0}}, 1, "AP_ENGAGE"},
        {"record mode, no port", 1, false, 0, 0, 1, {{38, 1, 0, 0}}, 0, nullptr},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        ResetInstrumentState();
        for (int p = 0; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        if (c.port) G_Serial[2].func = 31;
        Mark();
        TickAdvanceManual(10 * kSecond);
        G_NVRam.systemMode = c.systemMode;
        G_Autopilot.apDataFlag = c.dataFlag;
        G_Autopilot.apEngaged = c.engagedBefore;
        const uint32_t now = GetNowTicks();
        TruTrakRequestEngage(c.state);
        EXPECT_EQ(g_events, c.events);
        EXPECT_EQ(G_Autopilot.apEngaged, c.engagedAfter);
        if (!c.port && !c.events.empty()) {
            EXPECT_EQ(G_Autopilot.apEventTick, now);
        }
        EXPECT_EQ(Played("AP_ENGAGE") + Played("AP_DISENGAGE"), c.sound ? 1 : 0);
        if (c.sound) {
            EXPECT_EQ(Played(c.sound), 1);
        }
    }
}

// Two changes within a second sound once; a second later the next one sounds.
TEST_F(TruTrakLinkTest, SoundsKeepASecondApart) {
    Mark();
    Parse(Sentence("PTFSA,1,,,,,"));
    TickAdvanceManual(kSecond - 1);
    Parse(Sentence("PTFSA,0,,,,,"));  // within the second: silent
    EXPECT_EQ(Played("AP_ENGAGE"), 1);
    EXPECT_EQ(Played("AP_DISENGAGE"), 0);
    TickAdvanceManual(1);
    Parse(Sentence("PTFSA,2,,,,,"));  // a second after the first sound
    EXPECT_EQ(Played("AP_ENGAGE"), 2);
    TickAdvanceManual(kSecond / 2);
    Parse(Sentence("PTFSA,0,,,,,"));
    Parse(Sentence("PTFSA,0,,,,,"));  // no change: nothing to announce
    EXPECT_EQ(Played("AP_DISENGAGE"), 0);
    // The request of the simulation mode keeps the same gap.
    G_NVRam.systemMode = 4;
    G_Autopilot.apDataFlag = 0;
    TickAdvanceManual(kSecond / 2 + 1);
    TruTrakRequestEngage(2);
    EXPECT_EQ(Played("AP_ENGAGE"), 3);
    TruTrakRequestEngage(0);
    EXPECT_EQ(Played("AP_DISENGAGE"), 0);
    EXPECT_EQ(G_Autopilot.apEngaged, 0);
    // What went to the runner: the sound files, one line each.
    ASSERT_TRUE(runner_.WaitForLines(1, 5000));
    EXPECT_NE(runner_.Lines()[0].find("aplay -q /home/root/sounds/APENGAGE.QSW"), std::string::npos);
}

// A silent link warns once, 10 s after its last sentence, in the normal mode
// only; the status events go out every second or two whatever happens.
TEST_F(TruTrakLinkTest, WatchdogWarnsOnceAndSendsTheStatus) {
    G_Serial[2].func = 31;
    TruTrakRequestRescan();
    Mark();
    Parse(Sentence("PTFSA,1,UP,,,,"));
    const std::string warning = "WARNING: Autopilot Serial Disconnect Detected @";
    auto warnings = [&] {
        int n = 0;
        for (const std::string& l : Since()) n += l.rfind(warning, 0) == 0 ? 1 : 0;
        return n;
    };
    g_events.clear();
    int seconds = 0;
    for (; seconds < 12 && G_Autopilot.apLinkAlive; ++seconds) {
        TickAdvanceManual(kSecond);
        TruTrakWatchdog();
    }
    EXPECT_EQ(seconds, 11);  // more than 10 s
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(G_Autopilot.apDataFlag, 0);
    EXPECT_EQ(G_Autopilot.apEngaged, 1);
    EXPECT_EQ(Played("AP_DISENGAGE"), 1);
    // The status every second or two: 38, 39 and 62 at least five times in
    // ten seconds, though nothing changed until the warning.
    EXPECT_GE(Events(62), 5);
    EXPECT_LE(Events(62), 11);
    EXPECT_GE(Events(38), Events(62) + 1);  // and the warning's own
    for (int s = 0; s < 30; ++s) {
        TickAdvanceManual(kSecond);
        TruTrakWatchdog();
    }
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(Played("AP_DISENGAGE"), 1);
    // A sentence makes the link alive again, and a new silence warns again.
    Parse(Sentence("PTFSA,1,UP,,,,"));
    EXPECT_EQ(G_Autopilot.apLinkAlive, 1);
    for (int s = 0; s < 11; ++s) {
        TickAdvanceManual(kSecond);
        TruTrakWatchdog();
    }
    EXPECT_EQ(warnings(), 2);
    // The simulation mode has no warning.
    Parse(Sentence("PTFSA,1,UP,,,,"));
    G_NVRam.systemMode = 4;
    for (int s = 0; s < 20; ++s) {
        TickAdvanceManual(kSecond);
        TruTrakWatchdog();
    }
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(G_Autopilot.apLinkAlive, 1);
}

// The sentences the emulator and the display build for each other.
TEST(TruTrakProtocol, BuiltSentencesAndTheirChecks) {
    EXPECT_EQ(Sentence("PTFSB,1"), "$PTFSB,1*4E\r\n");
    EXPECT_EQ(Sentence("PTFSB,0"), "$PTFSB,0*4F\r\n");
    const std::string s = Sentence("PTFSA,1,UP,,,,");
    EXPECT_EQ(trutrak::CheckSentence(s.c_str(), s.size()), trutrak::ChecksumState::kGood);
    EXPECT_EQ(trutrak::CheckSentence("$PTFSB,1*4F", 11), trutrak::ChecksumState::kWrong);
    EXPECT_EQ(trutrak::CheckSentence("$PTFSB,1", 8), trutrak::ChecksumState::kMissing);
    char small[8];
    EXPECT_EQ(trutrak::Build(small, sizeof small, "PTFSB,1"), 0);
    trutrak::Fields f;
    trutrak::Split(s.c_str(), s.size(), &f);
    EXPECT_EQ(f.count, 6);
    EXPECT_STREQ(f.text[0], "PTFSA");
    EXPECT_STREQ(f.text[2], "UP");
    EXPECT_FALSE(f.tooLong);
}

}  // namespace
