// The ARINC adapter software load page against the adapter's boot loader
// (the emulator's model) on a pseudo-terminal at port 3's board path: the
// boot-loader wake-up, the file on a temporary card, the paced transfer, the
// restart and the port given back.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/cfgfile.h"
#include "core/dispatch.h"
#include "core/sdcard.h"
#include "devices/arinc.h"
#include "devices/arinc_upgrade.h"
#include "devices/protocols.h"
#include "platform/paths.h"
#include "setup/calpage_table.h"
#include "setup/setup_pages.h"
#include "tests/setup/config_pages_fixture.h"
#include "tests/support/fake_runner.h"
#include "tools/arinc_boot_model.h"
#include "tools/nav_emu_model.h"
#include "tools/pty_link.h"

namespace {

// Intel HEX of bytes at address 0: 16 bytes a record, an extended linear
// address record at each 64 KB, the end record; CR LF line ends.
std::string ToHex(const std::string& bytes) {
    std::string out;
    auto record = [&out](int type, uint16_t addr, const uint8_t* d, int n) {
        char buf[32];
        uint8_t sum = static_cast<uint8_t>(n + (addr >> 8) + (addr & 0xFF) + type);
        std::snprintf(buf, sizeof buf, ":%02X%04X%02X", n, addr, type);
        out += buf;
        for (int i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", d[i]);
            out += buf;
            sum = static_cast<uint8_t>(sum + d[i]);
        }
        std::snprintf(buf, sizeof buf, "%02X\r\n", static_cast<uint8_t>(-sum));
        out += buf;
    };
    for (size_t at = 0; at < bytes.size(); at += 16) {
        if (at % 65536 == 0 && at != 0) {
            const uint8_t upper[2] = {static_cast<uint8_t>(at >> 24), static_cast<uint8_t>(at >> 16)};
            record(4, 0, upper, 2);
        }
        const int n = static_cast<int>(std::min<size_t>(16, bytes.size() - at));
        record(0, static_cast<uint16_t>(at & 0xFFFF), reinterpret_cast<const uint8_t*>(bytes.data() + at), n);
    }
    record(1, 0, nullptr, 0);
    return out;
}

std::string Image(size_t n) {
    std::string b(n, '\0');
    uint32_t x = 12345;
    for (char& c : b) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return b;
}

constexpr int kPort = 3;

class ArincUpgradeTest : public setuptest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        ResetSerialState();
        ResetArincState();
        ResetArincUpgradeState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
        pty_ = std::make_unique<PtyLink>(root_.Path(PtyLink::PortPath(kPort)));
        ASSERT_TRUE(pty_->ok()) << pty_->error();
        for (int p = 1; p < kSerialUartCount; ++p) G_Serial[p].func = 0;
        SERIAL_PORT& p = G_Serial[kPort];
        p.func = 5;
        p.baud = 1;
        p.fpFramer = SerialFrameStxEtx;
        p.fpMsgParse = ParseArincMsg;
        InitUartInt(kPort, 1);
        for (int i = 0; i < 3; ++i) G_Nav.srcPort[i] = kSerialNoPort;
        G_sdCard.state = kSdCardReady;
        G_calPage = kCalPageArincUpgrade;
    }
    void TearDown() override {
        for (int s = 0; s < kFileSlotCount; ++s)
            if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
        ResetArincUpgradeState();
        ResetSerialState();
        ResetArincState();
        G_sdCard.state = 0;
        pty_.reset();
        PageTest::TearDown();
    }
    void Page() {
        Pass([] { ArincUpgradePage(144, kCalPageArincUpgrade); });
    }
    void Press(int32_t key) {
        G_keyEvent = key;
        Page();
    }
    // What the display wrote since the last call.
    std::string Written() {
        std::string got;
        char buf[4096];
        for (;;) {
            const ssize_t n = read(pty_->master(), buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }
    // Bytes from the adapter through the dispatcher into the ring and the
    // port's framer.
    void Answer(const std::string& bytes) {
        if (bytes.empty()) return;
        ASSERT_TRUE(WriteAll(pty_->master(), bytes.data(), bytes.size(), 2000));
        for (int i = 0; i < 200 && SerialRxCount(kPort) < static_cast<int32_t>(bytes.size()); ++i) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0 + kPort), 50);
            TickAdvanceManual(kDispatchRearmTicks + 1);
            QXS_fileDispatch();
        }
        PollSerialFramers();
    }
    // One set-up frame with the boot loader model as the adapter.
    void Frame() {
        Page();
        const std::string in = Written();
        sent_ += in;
        Answer(boot_.Input(in.data(), in.size(), pty_->SlaveSpeed() == B19200, &events_));
    }
    // Frames until the step is reached (at most n).
    bool RunTo(int32_t step, int n = 100) {
        for (int i = 0; i < n && G_arincUpgrade.step != step; ++i) Frame();
        return G_arincUpgrade.step == step;
    }
    void PutFile(const std::string& text) {
        ASSERT_TRUE(testsupport::WriteFile(root_.Path("/media/card/ARINC.HEX"), text));
    }
    // The text drawn on the line that begins with what, and the status word
    // right of it.
    std::string StatusOf(const std::string& what) {
        const setuptest::DrawnText* t = Find(what);
        if (t == nullptr) return "(no line)";
        const float top = t->top;
        for (const setuptest::DrawnText& s : Texts())
            if (std::fabs(s.top - top) < 0.5f && s.left > 500.0f) return s.text;
        return "";
    }

    std::unique_ptr<PtyLink> pty_;
    navemu::ArincBootLoader boot_;
    std::vector<std::string> events_;
    std::string sent_;
};

TEST_F(ArincUpgradeTest, AWholeImageGoesOutByteForByteAndTheAdapterComesBackWithItsNewVersion) {
    G_Nav.srcPort[1] = kPort;
    std::memcpy(G_Arinc[1].version, "V1.23", 6);
    const std::string hex = ToHex(Image(65536));
    PutFile(hex);
    Page();
    EXPECT_NE(Log().find("ARINC UPGRADE: port:3, src:1, version:V1.23\n"), std::string::npos) << Log();
    EXPECT_EQ(StatusOf("Software version: V1.23"), "OK");
    EXPECT_NE(Find("and Press START to Begin."), nullptr);
    // The port now belongs to the page: the boot loader's speed, the raw pair.
    EXPECT_EQ(G_Serial[kPort].func, 11);
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B19200));
    EXPECT_EQ(G_Serial[kPort].fpFramer, SerialFrameRaw);

    // START and the first step in the same frame.
    Press(3);
    ASSERT_EQ(G_arincUpgrade.step, 2);
    EXPECT_NE(Find("Turn ARINC adapter on"), nullptr);
    // Nothing happens until the adapter says anything; then "x" until "B1".
    Frame();
    EXPECT_EQ(sent_, "");
    Answer("\x02junk");
    ASSERT_TRUE(RunTo(3, 5));
    EXPECT_EQ(sent_, "x");
    Page();
    EXPECT_EQ(StatusOf("Bootloader version: B1"), "OK");
    ASSERT_TRUE(RunTo(5, 2000));
    EXPECT_TRUE(boot_.received() == hex) << boot_.received().size() << " bytes of " << hex.size();
    EXPECT_EQ(boot_.badRecords(), 0);
    EXPECT_EQ(G_arincUpgrade.bytesSent, static_cast<long>(hex.size()));
    EXPECT_EQ(StatusOf("Loading... 100.0%"), "DONE");
    EXPECT_EQ(StatusOf("ARINC.HEX File: " + std::to_string(hex.size()) + " bytes"), "OK");
    const std::string log = Log();
    EXPECT_NE(log.find("ARINC.HEX file, " + std::to_string(hex.size()) + " bytes.\nStarting Transfer\n"),
              std::string::npos);

    // Step 5 gives the port back and restarts the adapter.
    Frame();
    ASSERT_EQ(G_arincUpgrade.step, 6);
    EXPECT_EQ(G_Serial[kPort].func, 5);
    EXPECT_EQ(G_Serial[kPort].fpFramer, SerialFrameStxEtx);
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B57600));
    std::string version;
    ASSERT_TRUE(boot_.TakeRestart(&version));
    EXPECT_EQ(version, "V2.00");
    Page();
    EXPECT_EQ(StatusOf("New Software Version: ??"), "UNKNOWN");
    navemu::ArincDevice adapter{navemu::Options{}};
    adapter.SetVersion(version);
    // The STX framer finds a frame's start behind the end of the one before,
    // and hands it over at the next one's start.
    Answer(adapter.A0() + adapter.A0() + adapter.A0());
    Page();
    EXPECT_EQ(StatusOf("New Software Version: V2.00"), "OK");
    EXPECT_NE(Find("Old Software version: V1.23"), nullptr);
    // Long silent: the version is no longer vouched for.
    TickAdvanceManual(40000);
    Page();
    EXPECT_EQ(StatusOf("New Software Version: ??"), "UNKNOWN");
    Press(1);
    EXPECT_EQ(G_calPage, kCalPageFiles);
    EXPECT_EQ(G_arincUpgrade.active, 0);
    EXPECT_EQ(G_Serial[kPort].func, 5);
}

TEST_F(ArincUpgradeTest, TheFlowIsTheBootLoadersAndReturnGivesThePortBack) {
    PutFile(ToHex(Image(4096)));
    Page();
    EXPECT_NE(Log().find("ARINC UPGRADE: port:3, src:4, version:\n"), std::string::npos);
    EXPECT_EQ(StatusOf("Software version: ??"), "UNKNOWN");
    Press(3);
    Page();
    Answer("?");
    Page();
    EXPECT_EQ(Written(), "x");
    Answer("B1");
    Page();
    ASSERT_EQ(G_arincUpgrade.step, 3);
    Page();
    ASSERT_EQ(G_arincUpgrade.step, 4);
    EXPECT_EQ(Written(), "^");
    struct Reply {
        const char* name;
        std::string bytes;
        size_t block;  // bytes expected out
    };
    std::string storm(1024, '\x13');
    for (size_t i = 0; i < storm.size(); i += 2) storm[i] = '\x11';
    const std::vector<Reply> replies = {
        {"XON then XOFF", "\x11\x13", 0},
        {"one byte", "\x11", 256},
        {"noise leaves the flow on", "abc", 256},
        {"XOFF", "\x13", 0},
        {"XOFF then XON", "\x13\x11", 256},
        {"1024 bytes of XON and XOFF, ending in XOFF", storm, 0},
        {"the same ending in XON", storm.substr(0, 1023) + "\x11", 256},
    };
    for (const Reply& r : replies) {
        SCOPED_TRACE(r.name);
        Answer(r.bytes);
        Page();
        EXPECT_EQ(Written().size(), r.block);
    }
    // An empty read: no reply, nothing goes out even with the flow on.
    Page();
    EXPECT_EQ(Written().size(), 0u);
    EXPECT_EQ(G_arincUpgrade.step, 4);
    // RETURN in mid-transfer: the port's own kind, framer, parser and speed.
    Press(1);
    EXPECT_EQ(G_calPage, kCalPageFiles);
    EXPECT_EQ(G_Serial[kPort].func, 5);
    EXPECT_EQ(G_Serial[kPort].baud, 1);
    EXPECT_EQ(G_Serial[kPort].fpFramer, SerialFrameStxEtx);
    EXPECT_EQ(G_Serial[kPort].fpMsgParse, ParseArincMsg);
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B57600));
    EXPECT_FALSE(FileIsOpen(kSlotRead));
    EXPECT_EQ(G_arincUpgrade.step, 0);
}

TEST_F(ArincUpgradeTest, AFileThatCannotGoOutIsReportedAndNothingIsSent) {
    std::string good = ToHex(Image(64));
    std::string badSum = good;
    char& digit = badSum[badSum.find('\n') - 2];  // the first record's checksum
    digit = digit == '0' ? '1' : '0';
    struct Case {
        const char* name;
        int card;            // G_sdCard.state
        const char* text;    // null: no file
        const char* word;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"no card", 0, nullptr, "NO SD CARD", "No SD Card in slot\n"},
        {"no file", 2, nullptr, "NOT FOUND", "ARINC.HEX file not found on SD Card\n"},
        {"empty file", 2, "", "UNREADABLE", "ARINC.HEX file found on SD Card but is unreadable\n"},
        {"bad checksum", 2, badSum.c_str(), "UNREADABLE", "ARINC.HEX file rejected: line 1: checksum error\n"},
        {"no end record", 2, ":0100000041BE\r\n", "UNREADABLE", "ARINC.HEX file rejected: line 2: no end record\n"},
        {"text", 2, "hello\n", "UNREADABLE", "ARINC.HEX file rejected: line 1: not a record\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFile("/media/card/ARINC.HEX");
        if (c.text != nullptr) PutFile(c.text);
        G_sdCard.state = c.card;
        Page();
        Press(3);
        Frame();
        Answer("?");
        ASSERT_TRUE(RunTo(3, 10));
        Frame();
        Frame();  // reported once, and the step stays
        EXPECT_EQ(G_arincUpgrade.step, 3);
        EXPECT_EQ(StatusOf("ARINC.HEX File:"), c.word);
        EXPECT_NE(Find("Press STOP to continue"), nullptr);
        const std::string log = Log();
        EXPECT_EQ(testsupport::Count(log, c.log), 1u) << log;
        EXPECT_EQ(sent_.find('^'), std::string::npos);
        EXPECT_FALSE(FileIsOpen(kSlotRead));
        Press(4);
        EXPECT_EQ(G_arincUpgrade.step, 0);
        Press(1);
        sent_.clear();
        boot_ = navemu::ArincBootLoader();
    }
}

TEST_F(ArincUpgradeTest, WithoutAnAdapterPortThePageSaysSoAndTouchesNothing) {
    G_Serial[kPort].func = 0;
    const SERIAL_PORT none = G_Serial[kSerialNoPort];
    Page();
    Press(3);
    EXPECT_NE(Log().find("ERROR: No Arinc Port Assigned\n"), std::string::npos);
    EXPECT_NE(Find("No Arinc Port Assigned."), nullptr);
    EXPECT_NE(Find("Check items 10,11,12 in Admin Settings menu."), nullptr);
    EXPECT_EQ(Find("Press START"), nullptr);
    EXPECT_EQ(G_arincUpgrade.step, 0);
    EXPECT_EQ(std::memcmp(&none, &G_Serial[kSerialNoPort], sizeof none), 0);
    Press(1);
    EXPECT_EQ(G_calPage, kCalPageFiles);
}

}  // namespace
