// The firmware loader on the manual clock: the display's port is a pty whose
// far side is the emulator's boot-loader model, bytes go through the file
// dispatcher, the boot framer and parser; the HEX file lies on a temporary card.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "core/dispatch.h"
#include "core/files.h"
#include "platform/paths.h"
#include "tests/support/fake_runner.h"
#include "tests/vpx/vpx_fixture.h"
#include "tools/pty_link.h"
#include "tools/vpx_box/vpx_boot_model.h"
#include "ui/knobs.h"
#include "ui/softkeys.h"
#include "panel/buttons.h"
#include "vpx_pages/vpx_setup_pages.h"

using namespace vpxtest;

namespace {

constexpr int kPort = 3;
constexpr uint32_t kUnlock = 0x5A3C0F01;  // a stand-in of the tests; the real one is the controller's

// Intel HEX text of bytes placed from address start, 16 a line, with an
// extended linear address record whenever the upper 16 bits change.
std::string HexText(const Bytes& bytes, uint32_t start) {
    std::string out;
    char line[80];
    uint32_t upper = 0;
    auto record = [&](uint8_t type, uint16_t addr, const uint8_t* d, size_t n) {
        unsigned sum = static_cast<unsigned>(n + (addr >> 8) + (addr & 0xFF) + type);
        int len = snprintf(line, sizeof line, ":%02X%04X%02X", static_cast<unsigned>(n), addr, type);
        for (size_t i = 0; i < n; ++i) {
            len += snprintf(line + len, sizeof line - static_cast<size_t>(len), "%02X", d[i]);
            sum += d[i];
        }
        snprintf(line + len, sizeof line - static_cast<size_t>(len), "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += line;
    };
    for (size_t i = 0; i < bytes.size();) {
        const uint32_t a = start + static_cast<uint32_t>(i);
        if ((a >> 16) != upper) {
            upper = a >> 16;
            const uint8_t u[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            record(4, 0, u, 2);
        }
        size_t n = std::min<size_t>(16, bytes.size() - i);
        n = std::min<size_t>(n, 0x10000 - (a & 0xFFFF));
        record(0, static_cast<uint16_t>(a & 0xFFFF), bytes.data() + i, n);
        i += n;
    }
    record(1, 0, nullptr, 0);
    return out;
}

Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 7 + 3) ^ (i >> 8));
    return b;
}

class VpxLoaderTest : public VpxTest {
protected:
    void SetUp() override {
        VpxTest::SetUp();
        ResetVpxLoaderState();
        ASSERT_TRUE(PlatformMakeDirs("/dev"));
        ASSERT_TRUE(PlatformMakeDirs("/media/card"));
        pty_ = std::make_unique<PtyLink>(root_.Path(PtyLink::PortPath(kPort)));
        ASSERT_TRUE(pty_->ok()) << pty_->error();
        SERIAL_PORT& p = G_Serial[kPort];
        p.func = 23;
        p.baud = 1;
        p.fpFramer = VPX_FrameRx;
        p.fpMsgParse = VPX_ParseMsg;
        InitUartInt(kPort, 1);
        G_vpxPort = kPort;
        G_Vpx.hwVersion = 1;
        VPX_SetBootUnlock(true, kUnlock);
        boot_ = std::make_unique<vpxbox::BootLoader>(Options());
    }
    void TearDown() override {
        for (int s : {kSlotSerial0 + kPort, kSlotRead})
            if (G_files[s].flags & (kFileOpen | kFileError)) FileClose(s);
        pty_.reset();
        VpxTest::TearDown();
    }
    // A fresh display and boot loader inside one test.
    void Restart() {
        TearDown();
        SetUp();
        wire_.clear();
        page_ = false;
    }
    vpxbox::BootOptions Options() const {
        vpxbox::BootOptions o;
        o.checkUnlock = true;
        o.unlock = kUnlock;
        return o;
    }
    void WriteCard(const std::string& text, const char* name = "VPXHW01.HEX") {
        std::ofstream(root_.Path(std::string("/media/card/") + name), std::ios::binary) << text;
    }

    // Display to boot loader: every byte the display wrote reaches the model;
    // a command sent in the step is waited for until the model has it whole.
    void ToBootLoader(bool commandSent) { ReadUntil(boot_->Commands().size() + (commandSent ? 1 : 0)); }
    // Until the boot loader has received want commands in all.
    void ReadUntil(size_t want) {
        for (int pass = 0; pass < 200; ++pass) {
            pollfd pf{pty_->master(), POLLIN, 0};
            const bool done = boot_->Commands().size() >= want;
            if (poll(&pf, 1, done ? 0 : 10) <= 0) {
                if (done) return;
                continue;
            }
            uint8_t buf[512];
            const ssize_t n = read(pty_->master(), buf, sizeof buf);
            if (n > 0) {
                wire_.insert(wire_.end(), buf, buf + n);
                boot_->Receive(buf, static_cast<size_t>(n));
            }
        }
        ADD_FAILURE() << "the display's command did not reach the boot loader";
    }
    // Boot loader to display: its answer through the pty, the dispatcher and the framer.
    void ToDisplay() {
        const Bytes out = boot_->TakeOutput();
        if (out.empty()) return;
        ASSERT_TRUE(WriteAll(pty_->master(), out.data(), out.size(), 2000));
        size_t got = 0;
        for (int pass = 0; pass < 400 && got < out.size(); ++pass) {
            testsupport::WaitReadable(FileGetFd(kSlotSerial0 + kPort), 20);
            const int32_t before = SerialRxCount(kPort);
            TickAdvanceManual(kDispatchRearmTicks + 1);
            QXS_fileDispatch();
            got += static_cast<size_t>(SerialRxCount(kPort) - before);
        }
        ASSERT_EQ(got, out.size());
        PollSerialFramers();
    }
    // One pass of the page (or of the state machine) and the exchange it causes.
    void Pass(int32_t key = 0) {
        const uint32_t sendTick = G_Vpx.bootSendTick;
        const int32_t await = G_Vpx.bootAwait;
        G_keyEvent = key;
        if (page_) VPX_SoftwareLoadPage(260, 41);
        else VPX_LoadStep();
        const bool sent = G_Vpx.bootAwait != kVpxAwaitNone && (G_Vpx.bootSendTick != sendTick || await == kVpxAwaitNone);
        ToBootLoader(sent);
        ToDisplay();
        // An answer that will not come: time moves on.
        if (G_Vpx.bootAwait != kVpxAwaitNone && !VPX_BootAnswerReady()) TickAdvanceManual(8192);
    }
    // Passes until the load ends (done or an error state).
    int32_t Run(int limit = 4000) {
        for (int i = 0; i < limit; ++i) {
            const int32_t s = G_Vpx.loadState;
            if (s == 26 || s == 1 || s == 3 || s == 6 || s == 9 || s == 12 || s == 15 || s == 18 || s == 21 ||
                s == 24)
                return s;
            Pass();
        }
        return G_Vpx.loadState;
    }
    // The page opened, START pressed, the load run.
    int32_t Load() {
        page_ = true;
        Pass();
        EXPECT_EQ(G_Vpx.loadState, -1);
        Pass(kKeySoftkey3);
        return Run();
    }
    bool FlashHolds(const Bytes& bytes, uint32_t start) const {
        const Bytes& f = boot_->Flash();
        return std::equal(bytes.begin(), bytes.end(), f.begin() + start);
    }
    size_t BootSwitches() const {
        const Bytes sw = Frame(0x10, 2, 0, {});
        size_t n = 0;
        for (size_t i = 0; i + sw.size() <= wire_.size(); ++i)
            if (std::equal(sw.begin(), sw.end(), wire_.begin() + static_cast<std::ptrdiff_t>(i))) ++n;
        return n;
    }

    std::unique_ptr<PtyLink> pty_;
    std::unique_ptr<vpxbox::BootLoader> boot_;
    Bytes wire_;  // everything the display wrote
    bool page_ = false;
};

TEST_F(VpxLoaderTest, ImagesAreWrittenAndVerifiedInTheirChunks) {
    struct Case {
        size_t size;
        std::vector<size_t> programPayloads;  // 2 x w of each 'P'
        size_t reads;
    };
    const Case cases[] = {
        {1000, {258, 258, 258, 234}, 16},  // 256, 256, 256, 232; 15 reads of 64 and one of 40
        {257, {258, 4}, 5},                // 256 and 1 (+FF); the last read of 1 byte
        {233, {236}, 4},                   // w = 118 with a trailing FF
        {1, {4}, 1},                       // one byte at 0: maxAddr 0 draws no division by zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Restart();
        const Bytes image = Pattern(c.size);
        WriteCard(HexText(image, 0));
        EXPECT_EQ(Load(), 26);
        EXPECT_EQ(boot_->ProgramSizes(), c.programPayloads);
        EXPECT_EQ(boot_->Reads(), c.reads);
        EXPECT_TRUE(FlashHolds(image, 0));
        EXPECT_TRUE(boot_->Exited());
        EXPECT_TRUE(boot_->Verified());
        EXPECT_EQ(boot_->Commands().substr(0, 4), "!QSE");
        const std::string log = Log();
        EXPECT_NE(log.find("INFO: VPX Starting Software Load\n"), std::string::npos);
        EXPECT_NE(log.find("INFO: VPX Software Load Complete\n"), std::string::npos);
        EXPECT_EQ(BootSwitches(), 1u);
    }
}

TEST_F(VpxLoaderTest, AnswersDecideEachStep) {
    struct Case {
        const char* name;
        void (*fault)(vpxbox::BootOptions&);
        int32_t state;
        const char* reason;  // "" for a complete load
    };
    const Case cases[] = {
        {"loader id with more characters", [](vpxbox::BootOptions& o) { o.queryAnswer = "VP_AVRBOOT v2.1"; }, 26, ""},
        {"nine characters", [](vpxbox::BootOptions& o) { o.queryAnswer = "VP_AVRBOO"; }, 9, "QUERY PORT TIMEOUT"},
        {"wrong signature", [](vpxbox::BootOptions& o) { o.wrongSignature = true; }, 12, "SIGNATURE TIMEOUT"},
        {"wrong unlock value", [](vpxbox::BootOptions& o) { o.unlock = 1; }, 6, "SERIAL CONFIG TIMEOUT"},
        {"no erase answer", [](vpxbox::BootOptions& o) { o.silentOn = 'E'; }, 15, "FLASH ERASE TIMEOUT"},
        {"no write answer", [](vpxbox::BootOptions& o) { o.silentOn = 'P'; }, 18, "FLASH WRITE TIMEOUT"},
        {"no read answer", [](vpxbox::BootOptions& o) { o.silentOn = 'R'; }, 21, "FLASH READ TIMEOUT"},
        {"21 mismatches", [](vpxbox::BootOptions& o) { o.flipAt = 70; }, 21, "FLASH READ TIMEOUT"},
        {"one mismatch is read again", [](vpxbox::BootOptions& o) { o.flipAt = 70, o.flipCount = 1; }, 26, ""},
        {"no exit answer is fine", [](vpxbox::BootOptions& o) { o.silentOn = 'X'; }, 26, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        vpxbox::BootOptions o = Options();
        c.fault(o);
        boot_ = std::make_unique<vpxbox::BootLoader>(o);
        WriteCard(HexText(Pattern(300), 0));
        EXPECT_EQ(Load(), c.state);
        if (c.reason[0] != '\0') {
            EXPECT_STREQ(G_msgRing[0].text, "VP-X SOFTWARE LOAD FAILED");
            EXPECT_STREQ(G_msgRing[1].text, c.reason);
            EXPECT_STREQ(G_softkeyLabels[3], "RETRY");
        }
        if (std::string(c.name) == "21 mismatches") {
            EXPECT_EQ(G_Vpx.verifyErrors, 21);
            EXPECT_EQ(boot_->Reads(), 2u + 20u);  // chunk 1 read 21 times, chunk 0 once
            EXPECT_NE(Log().find("ERROR: VPX FLASH READ -> FAILED, Read != Write @ Byte 64 of 299\n"), std::string::npos);
        }
        if (std::string(c.name) == "one mismatch is read again") {
            EXPECT_EQ(boot_->Reads(), 6u);
        }
    }
}

TEST_F(VpxLoaderTest, RetryStartsAgainWithoutASecondSwitch) {
    vpxbox::BootOptions o = Options();
    o.wrongSignature = true;
    boot_ = std::make_unique<vpxbox::BootLoader>(o);
    const Bytes image = Pattern(600);
    WriteCard(HexText(image, 0));
    ASSERT_EQ(Load(), 12);
    EXPECT_EQ(G_Serial[kPort].baud, 0);
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B115200));
    // The same boot loader, its signature read right this time.
    auto fixed = std::make_unique<vpxbox::BootLoader>(Options());
    boot_.swap(fixed);
    Pass(kKeySoftkey3);
    EXPECT_EQ(Run(), 26);
    EXPECT_EQ(boot_->Commands().front(), '!');
    EXPECT_TRUE(FlashHolds(image, 0));
    EXPECT_EQ(BootSwitches(), 1u);
    EXPECT_EQ(Count(Log(), "INFO: VPX Changing baud rate for BootLoader\n"), 1u);
    // RETURN: two exits, the normal framing at 57600 again, the loader reset.
    const size_t exits = std::count(boot_->Commands().begin(), boot_->Commands().end(), 'X');
    G_keyEvent = kKeySoftkey1;
    EXPECT_EQ(VPX_SoftwareLoadPage(260, 41), -1);
    ReadUntil(boot_->Commands().size() + 2);
    EXPECT_EQ(static_cast<size_t>(std::count(boot_->Commands().begin(), boot_->Commands().end(), 'X')), exits + 2);
    EXPECT_EQ(G_Serial[kPort].baud, 1);
    EXPECT_EQ(G_Serial[kPort].fpFramer, VPX_FrameRx);
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B57600));
    EXPECT_EQ(G_Vpx.bootMode, 0);
    EXPECT_NE(Log().find("INFO: VPX Changing baud rate for normal operation\n"), std::string::npos);
}

// RETURN after a load that did not verify leaves the page, but does not
// restart the controller into the broken image: no 'X', the controller stays
// in its boot loader (said on screen and in the log), the display's port goes
// back to normal operation, and a new load from the page reaches the boot
// loader again.
TEST_F(VpxLoaderTest, ReturnFromAnUnverifiedImageLeavesTheControllerInItsBootLoader) {
    vpxbox::BootOptions o = Options();
    o.flipAt = 3;
    boot_ = std::make_unique<vpxbox::BootLoader>(o);
    const Bytes image = Pattern(200);
    WriteCard(HexText(image, 0));
    ASSERT_EQ(Load(), 21);
    // RETURN while erasing or writing: " PLEASE STAND BY ", the page stays.
    G_Vpx.loadState = 17;
    G_keyEvent = kKeySoftkey1;
    EXPECT_EQ(VPX_SoftwareLoadPage(260, 41), 256);
    bool standBy = false;
    for (const MSG_ENTRY& m : G_msgRing) standBy |= std::string(m.text) == " PLEASE STAND BY ";
    EXPECT_TRUE(standBy);
    G_Vpx.loadState = 21;

    G_keyEvent = kKeySoftkey1;
    EXPECT_EQ(VPX_SoftwareLoadPage(260, 41), -1);
    ToBootLoader(false);
    EXPECT_EQ(boot_->Commands().find('X'), std::string::npos);
    EXPECT_FALSE(boot_->Exited());
    EXPECT_NE(Log().find("WARNING: VPX flash not verified, VP-X left in its boot loader\n"), std::string::npos);
    bool told = false;
    for (const MSG_ENTRY& m : G_msgRing) told |= m.inUse && std::string(m.text) == "VP-X LEFT IN BOOT LOADER";
    EXPECT_TRUE(told);
    EXPECT_EQ(G_Vpx.bootMode, 0);
    EXPECT_EQ(G_Serial[kPort].baud, 1);
    EXPECT_EQ(G_Serial[kPort].fpFramer, VPX_FrameRx);
    EXPECT_EQ(pty_->SlaveSpeed(), static_cast<unsigned>(B57600));

    // Back on the page, the flash still unverified: a load that stops before
    // its erase leaves the controller in its boot loader as well.
    vpxbox::BootOptions silent = Options();
    silent.silentOn = 'Q';
    auto stillInLoader = std::make_unique<vpxbox::BootLoader>(silent);
    boot_.swap(stillInLoader);
    ASSERT_EQ(Load(), 9);
    G_keyEvent = kKeySoftkey1;
    EXPECT_EQ(VPX_SoftwareLoadPage(260, 41), -1);
    ToBootLoader(false);
    EXPECT_EQ(boot_->Commands().find('X'), std::string::npos);
    EXPECT_EQ(Count(Log(), "WARNING: VPX flash not verified, VP-X left in its boot loader\n"), 2u);

    // A whole load then verifies, restarts the controller and RETURN is plain.
    auto good = std::make_unique<vpxbox::BootLoader>(Options());
    boot_.swap(good);
    ASSERT_EQ(Load(), 26);
    EXPECT_TRUE(FlashHolds(image, 0));
    EXPECT_TRUE(boot_->Exited());
    EXPECT_EQ(BootSwitches(), 3u);
    G_keyEvent = kKeySoftkey1;
    EXPECT_EQ(VPX_SoftwareLoadPage(260, 41), -1);
    EXPECT_EQ(Count(Log(), "left in its boot loader"), 2u);
}

TEST_F(VpxLoaderTest, AnOddStartIsVerifiedFromTheEvenAddressBelow) {
    const Bytes image = Pattern(100);
    WriteCard(HexText(image, 0x101));
    ASSERT_EQ(Load(), 26);
    EXPECT_TRUE(FlashHolds(image, 0x101));
    EXPECT_EQ(G_Vpx.verifyErrors, 0);
    EXPECT_EQ(boot_->Reads(), 2u);  // 0x100..0x13F, 0x140..0x164
}

TEST_F(VpxLoaderTest, NothingIsSwitchedWithoutTheUnlockValueOrThroughTheOtherDisplay) {
    WriteCard(HexText(Pattern(64), 0));
    VPX_SetBootUnlock(false, 0);
    EXPECT_EQ(Load(), 6);
    ToBootLoader(false);
    EXPECT_TRUE(wire_.empty());
    EXPECT_EQ(G_Serial[kPort].baud, 1);
    EXPECT_STREQ(G_msgRing[1].text, "NO BOOTLOADER UNLOCK VALUE");
    EXPECT_NE(Log().find("no boot-loader unlock value"), std::string::npos);

    // Port 5: nothing awaited, so the first wait fails at once.
    VPX_SetBootUnlock(true, kUnlock);
    G_vpxPort = kVpxRemotePort;
    Pass(kKeySoftkey3);
    EXPECT_EQ(Run(), 6);
    EXPECT_STREQ(G_msgRing[1].text, "SERIAL CONFIG TIMEOUT");
    ToBootLoader(false);
    EXPECT_TRUE(wire_.empty());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(VpxLoaderTest, AMissingOrBrokenFileStopsBeforeTheController) {
    EXPECT_EQ(Load(), 1);
    EXPECT_STREQ(G_msgRing[1].text, "FILE NOT FOUND");
    WriteCard(":0400000001020304F2\n");  // no end record
    Pass(kKeySoftkey3);
    EXPECT_EQ(Run(), 3);
    EXPECT_STREQ(G_msgRing[1].text, "FILE READ/SIZE ERROR");
    ToBootLoader(false);
    EXPECT_TRUE(wire_.empty());
    const std::string log = Log();
    EXPECT_NE(log.find("ERROR: VPX CHECKFILE -> FAILED, Hex File Error\n"), std::string::npos);
    EXPECT_NE(log.find("ERROR: VPX hex file line 2: end of file without an end record\n"), std::string::npos) << log;
}

class VpxHexTest : public VpxTest {
protected:
    int Load(const std::string& text) {
        std::ofstream(root_.Path("/fw.hex"), std::ios::binary) << text;
        return VPX_LoadHexFile("/fw.hex", &image_);
    }
    VPX_IMAGE image_;
};

TEST_F(VpxHexTest, GoodFilesFillTheImage) {
    // Extended linear address 0001: the data lands at 65536.
    ASSERT_EQ(Load(":020000040001F9\n:0400000001020304F2\n:00000001FF\n"), 1);
    EXPECT_EQ(image_.minAddr, 65536);
    EXPECT_EQ(image_.maxAddr, 65539);
    EXPECT_EQ(image_.data[65536], 1);
    EXPECT_EQ(image_.data[65539], 4);
    EXPECT_EQ(image_.chunk, 256);
    // Segment address, lower case, CR LF, text before the ':', start records.
    ASSERT_EQ(Load("  :020000021000EC\r\n:02001000abcd76\r\n:0400000300001000E9\r\n:00000001FF\r\n"), 1);
    EXPECT_EQ(image_.minAddr, 0x10010);
    EXPECT_EQ(image_.data[0x10011], 0xCD);
    const Bytes big = Pattern(131072);  // the whole reach of a word address
    ASSERT_EQ(Load(HexText(big, 0)), 1);
    EXPECT_EQ(image_.maxAddr, 131071);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), image_.data));
}

TEST_F(VpxHexTest, BadFilesAreRefusedWithTheirLineAndReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const std::string longLine = ":10000000" + std::string(300, '0') + "\n:00000001FF\n";
    const Case cases[] = {
        {":0400000001020304F2\n", "line 2: end of file without an end record"},
        {":0400000001020304F3\n:00000001FF\n", "line 1: checksum wrong"},
        {":04000000010203G4F2\n:00000001FF\n", "line 1: not a hex digit"},
        {":0400000001020304\n:00000001FF\n", "line 1: record shorter than its byte count"},
        {":0400000001020304F2 x\n:00000001FF\n", "line 1: characters after the checksum"},
        {"0400000001020304F2\n:00000001FF\n", "line 1: no record mark ':'"},
        {":00000001\n", "line 1: line too short"},
        {":00000001FF\n", "line 1: no data before the end record"},
        {":020000040002F8\n:0100000001FE\n:00000001FF\n", "line 2: data at or above 128 KB"},
        {":020000040001F9\n:02FFFF000102FD\n:00000001FF\n", "line 2: data at or above 128 KB"},
        {":0100000401FA\n:00000001FF\n", "line 1: address record without two bytes"},
        {":03000002000100FA\n:00000001FF\n", "line 1: address record without two bytes"},
        {":0100000601F8\n:00000001FF\n", "line 1: unknown record type"},
        {longLine.c_str(), "line 1: line longer than 256 characters"},
        {"", "line 1: end of file without an end record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Load(c.text), 0);
        EXPECT_EQ(image_.maxAddr, 0);
        EXPECT_NE(Log().find(std::string("ERROR: VPX hex file ") + c.reason), std::string::npos) << Log();
    }
    EXPECT_NE(Log().find("ERROR: VPX_LoadHexFile: Bad Hex Record\n"), std::string::npos);
    EXPECT_EQ(VPX_LoadHexFile("/missing.hex", &image_), 0);
}

TEST_F(VpxHexTest, AnswersAreCollectedUpTo1023Bytes) {
    G_Vpx.bootExpect = 3000;
    Bytes junk(700, '!');
    for (int i = 0; i < 3; ++i) VPX_BootRxParse(junk.data(), static_cast<int32_t>(junk.size()), 3);
    EXPECT_EQ(G_Vpx.bootRxCount, 1023);
    EXPECT_EQ(G_Vpx.bootRx[1023], 0);
    G_Vpx.bootAwait = kVpxAwaitStart;
    EXPECT_EQ(VPX_BootCheckAnswer(), 1);
    EXPECT_EQ(G_Vpx.bootRxCount, 0);
    EXPECT_EQ(G_Vpx.bootAwait, kVpxAwaitNone);
    EXPECT_EQ(VPX_BootCheckAnswer(), 0);  // nothing awaited: refused
}

}  // namespace
