// FIS-B uplink hand-off: the capture file, the pipe to the FIS-B server (this
// test reads it as the server would), its loss and reopening, the capture's
// rotation, and the recorded-uplink replay.
#include "weather/fisb_uplink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/syslog.h"
#include "core/threads.h"
#include "core/tick.h"
#include "platform/counter.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"
#include "weather/gdl90.h"
#include "weather/wx_servers.h"
#include "weather/wxstate.h"

using testsupport::TempRoot;

namespace {

using Bytes = std::vector<uint8_t>;

// An unescaped uplink frame as the link hands it on: flag, id 7, time of
// reception and payload, CRC low byte first, flag.
Bytes Uplink(uint8_t seed, size_t payload = 435) {
    // The CRC covers the id and payload but not the flags. With 435 payload bytes a frame is 1 + 1
    // + 435 + 2 + 1 = 440 bytes long. The seed makes frames differ, so a lost or swapped one shows
    // up in a comparison.
    Bytes message = {7};
    for (size_t i = 0; i < payload; ++i) message.push_back(static_cast<uint8_t>(seed + i * 7));
    const uint16_t crc = GDL90_Crc(message.data(), static_cast<int32_t>(message.size()));
    Bytes frame = {0x7E};
    frame.insert(frame.end(), message.begin(), message.end());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    frame.push_back(0x7E);
    return frame;
}

using testsupport::Count;

// The test process plays both ends: Send() acts as the link and hands frames to GDL90_Uplink,
// while reader_ is the server's end of the pipe. G_FisbPipeFd is the writing end, with 0 meaning
// closed. Paths are relative to the temporary root, which is set up before SetUp() runs.
class FisbUplink : public ::testing::Test {
protected:
    void SetUp() override {
        // By default a write to a pipe without a reader kills the process. Ignored, the signal
        // leaves a write error that the code can log.
        signal(SIGPIPE, SIG_IGN);  // as the display program runs
        InitSysLog();
        ResetWxState();
        // The uplink state is global, so it is reset before and after each test; otherwise a
        // descriptor could outlive the temporary directory.
        ResetFisbUplink();
        mkdir("wx", 0755);
        mkdir("wx/fisb", 0755);
        mkdir("wx/fisb/srv", 0755);
    }
    void TearDown() override {
        if (reader_ >= 0) close(reader_);
        ResetFisbUplink();
        signal(SIGPIPE, SIG_DFL);
    }
    // The frame is taken by value because GDL90_Uplink gets a writable pointer.
    void Send(Bytes frame) { GDL90_Uplink(frame.data(), static_cast<int32_t>(frame.size())); }
    void ServerRuns() {
        // The pipe is used once both fields are set; the first test covers the flag without the
        // pid. The test gives its own pid, that of a live process.
        WxServerField(G_Wx.fisbRunning).store(1);
        WxServerField(G_Wx.fisbPid).store(getpid());
    }
    void OpenReader() {
        // The pipe file stays after the reader closes, so it is made on the first call and later
        // calls just open it again.
        if (!testsupport::Exists(root_.home() + "/" + kFisbPipePath)) {
            ASSERT_EQ(mkfifo(kFisbPipePath, 0666), 0);
        }
        // Without O_NONBLOCK this open would wait for a writer, and the writer is this same
        // thread.
        reader_ = open(kFisbPipePath, O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader_, 0);
    }
    Bytes ReadPipe() {
        Bytes got;
        uint8_t buf[4096];
        // The loop ends on 0 when no writer has the pipe open and on -1 when one has but nothing
        // is waiting, so it does not block in either case.
        for (ssize_t n; (n = read(reader_, buf, sizeof buf)) > 0;) got.insert(got.end(), buf, buf + n);
        return got;
    }
    Bytes Captured(const char* path = kFisbCapturePath) const {
        const std::string text = testsupport::ReadFile(root_.home() + "/" + path);
        return Bytes(text.begin(), text.end());
    }
    std::string Log() const { return testsupport::LogText(root_); }

    TempRoot root_;
    int reader_ = -1;
};

TEST_F(FisbUplink, BeforeTheServerHasAPidUplinksAreOnlyCaptured) {
    OpenReader();
    Send(Uplink(1));
    WxServerField(G_Wx.fisbRunning).store(1);  // started, pid not yet announced
    Send(Uplink(2));
    // Both frames must be in the capture file although neither reached the pipe, and no attempt to
    // open it may be logged.
    EXPECT_EQ(G_FisbPipeFd, 0);
    EXPECT_TRUE(ReadPipe().empty());
    Bytes both = Uplink(1);
    const Bytes second = Uplink(2);
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(Captured(), both);
    EXPECT_EQ(Log().find("FISB Server FIFO"), std::string::npos);
}

TEST_F(FisbUplink, FramesReachTheServerWholeAndInOrder) {
    ServerRuns();
    Send(Uplink(0));  // no pipe yet: captured only
    EXPECT_EQ(G_FisbPipeFd, 0);
    OpenReader();
    Bytes sent;
    for (uint8_t i = 1; i <= 20; ++i) {
        // Frames of 440 and 105 bytes alternate, so a wrong length would shift everything after
        // it. The total of 5450 bytes waits in the pipe until the single read below.
        const Bytes f = Uplink(i, i % 2 ? 435 : 100);
        sent.insert(sent.end(), f.begin(), f.end());
        Send(f);
    }
    EXPECT_EQ(ReadPipe(), sent);
    EXPECT_EQ(Count(Log(), "INFO: FISB Server FIFO Open\n"), 1u);
    // The capture has one frame more than the pipe: the one sent before the pipe existed.
    EXPECT_EQ(Captured().size(), Uplink(0).size() + sent.size());
}

TEST_F(FisbUplink, AGoneReaderIsLoggedAndTheNextUplinkReopens) {
    ServerRuns();
    OpenReader();
    Send(Uplink(1));
    EXPECT_EQ(ReadPipe(), Uplink(1));
    close(reader_);  // the server has gone
    reader_ = -1;
    // The writer learns that the reader has gone only from the failed write, so this frame is lost
    // to the server. The descriptor is then closed, which lets a later uplink try to open the pipe
    // again.
    Send(Uplink(2));  // lost
    EXPECT_EQ(G_FisbPipeFd, 0);
    EXPECT_EQ(Count(Log(), "WARNING: G_FisbPipeFd write error <Broken pipe>\n"), 1u) << Log();
    // Opening a pipe for writing in non-blocking mode fails when nobody reads it, and the logged
    // text is that error.
    Send(Uplink(3));  // no reader: not opened, lost
    EXPECT_EQ(Count(Log(), "INFO: FISB Server FIFO not opened -1: No such device or address\n"), 1u) << Log();
    OpenReader();
    Send(Uplink(4));
    EXPECT_EQ(ReadPipe(), Uplink(4));
    EXPECT_EQ(Count(Log(), "INFO: FISB Server FIFO Open\n"), 2u);
}

TEST_F(FisbUplink, OpenAndErrorLinesShareFourLinesButEveryFrameIsWritten) {
    ServerRuns();
    for (uint8_t i = 0; i < 6; ++i) {
        OpenReader();
        Send(Uplink(i));
        EXPECT_EQ(ReadPipe(), Uplink(i)) << "round " << int(i);
        close(reader_);
        reader_ = -1;
        // The failed write closes the descriptor, so the next round has to open the pipe anew. Six
        // rounds would give 12 open and error lines, of which four are logged.
        Send(Uplink(100));  // write error: closed
    }
    const std::string log = Log();
    EXPECT_EQ(Count(log, "INFO: FISB Server FIFO Open\n") + Count(log, "WARNING: G_FisbPipeFd write error"), 4u)
        << log;
}

TEST_F(FisbUplink, AFullCaptureFileIsMovedAsideAndANewOneBegun) {
    const Bytes frame = Uplink(9);
    // The old data plus one frame comes to the limit plus 1, the smallest overflow. The file is
    // moved before the write, so the frame goes whole into the new file.
    const std::string old(static_cast<size_t>(kFisbCaptureLimit) - frame.size() + 1, 'x');
    ASSERT_TRUE(testsupport::WriteFile(root_.home() + "/" + kFisbCapturePath, old));
    Send(frame);
    EXPECT_EQ(Captured(), frame);
    EXPECT_EQ(Captured(kFisbCaptureOldPath).size(), old.size());
    Send(frame);
    EXPECT_EQ(Captured().size(), 2 * frame.size());
    // The second frame fits in the new file and causes no further move.
    EXPECT_EQ(Count(Log(), "INFO: FISB capture wx/fisb/srv/testdata reached"), 1u) << Log();
    // Exactly at the limit still fits.
    const std::string full(static_cast<size_t>(kFisbCaptureLimit) - frame.size(), 'y');
    ASSERT_TRUE(testsupport::WriteFile(root_.home() + "/" + kFisbCapturePath, full));
    Send(frame);
    EXPECT_EQ(Captured().size(), static_cast<size_t>(kFisbCaptureLimit));
}

TEST_F(FisbUplink, ReplayFramesTheRecordedFilesInTurn) {
    mkdir("fisbtest", 0755);
    // The first file holds two whole 424-byte records and a 10-byte rest, the second just one
    // record. Taking the files in turn gives a, b, a, and the rest is left out.
    const std::string a(424 * 2 + 10, 'a'), b(424, 'b');
    ASSERT_TRUE(testsupport::WriteFile(root_.home() + "/fisbtest/airmet_overlay.bin", a));
    ASSERT_TRUE(testsupport::WriteFile(root_.home() + "/fisbtest/wst_text.bin", b));
    ASSERT_TRUE(testsupport::WriteFile(root_.home() + "/fisbtest/notes.txt", "x"));
    // The return value is the number of frames written; the text file in the same directory adds
    // none.
    EXPECT_EQ(FISB_TestReplay("fisbtest"), 3);
    const std::string out = testsupport::ReadFile(root_.home() + "/fisbtest/serialTest");
    // Three frames: a, b, a; each unescapes to 7, 424 bytes and a good CRC.
    Bytes stream(out.begin(), out.end());
    std::vector<Bytes> frames;
    // Each frame has its own opening and closing flag. Inside a frame 0x7E is escaped, so the next
    // one found is the end, and the search goes on behind it.
    for (size_t i = 0; i < stream.size();) {
        ASSERT_EQ(stream[i], 0x7E);
        size_t end = i + 1;
        while (end < stream.size() && stream[end] != 0x7E) ++end;
        Bytes body(stream.begin() + static_cast<long>(i) + 1, stream.begin() + static_cast<long>(end));
        // Unescaping works in place and returns the shorter length, which the buffer is then cut
        // to.
        body.resize(static_cast<size_t>(GDL90_Unstuff(body.data(), static_cast<int32_t>(body.size()))));
        frames.push_back(body);
        i = end + 1;
    }
    ASSERT_EQ(frames.size(), 3u);
    const char order[3] = {'a', 'b', 'a'};
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(frames[k].size(), 1u + 424 + 2);
        EXPECT_EQ(frames[k][0], 7);
        EXPECT_EQ(frames[k][1], order[k]);
        // The CRC is over the id and the 424 data bytes, 425 in all, and follows them low byte
        // first.
        const uint16_t crc = GDL90_Crc(frames[k].data(), 425);
        EXPECT_EQ(frames[k][425], crc & 0xFF);
        EXPECT_EQ(frames[k][426], crc >> 8);
    }
}

// Through the FIS-B server stand-in started by the display code: every frame
// arrives whole (its CRC counts as good).
TEST(FisbUplinkStandIn, EveryFrameArrivesWhole) {
    cockpitrun::ProcessTestLock lock;
    TempRoot root;
    signal(SIGPIPE, SIG_IGN);
    InitSysLog();
    TickUseManualClock(0x10000);
    ResetWxState();
    ResetFisbUplink();
    const std::string copy = "cp '" UATWXD_STUB_BIN "' '" + root.home() + "/uatwxd.QXE'";
    ASSERT_EQ(system(copy.c_str()), 0);
    const std::string log = root.Path(kSysLogPath);
    WX_StartFisbServer();
    // The uplinks wait for the pid line, because frames sent before it would go to the capture
    // file alone.
    ASSERT_TRUE(cockpitrun::WaitForText(log, "INFO: FISB Server PID:", 60000)) << testsupport::LogText(root);
    ASSERT_TRUE(testsupport::Exists(root.home() + "/" + kFisbPipePath));
    for (uint8_t i = 0; i < 30; ++i) {
        Bytes f = Uplink(i);
        GDL90_Uplink(f.data(), static_cast<int32_t>(f.size()));
    }
    Bytes spoiled = Uplink(99);
    // Index 5 lies in the payload, after the flag and the id. Changing one bit there after the CRC
    // was worked out spoils the check but not the length, so the total is still 31 * 440 = 13640
    // bytes.
    spoiled[5] ^= 1;
    GDL90_Uplink(spoiled.data(), static_cast<int32_t>(spoiled.size()));
    EXPECT_GT(G_FisbPipeFd, 0);
    ResetFisbUplink();  // the display's end closed: the stand-in logs its counts
    EXPECT_TRUE(cockpitrun::WaitForText(
        log, "uatwxd-INFO: uplinks writer closed: 31 frames (30 good, 1 bad CRC, 0 not uplinks), 13640 bytes", 60000))
        << testsupport::LogText(root);
    WX_KillFisbServer();
    // The manual clock moves only when told to, so it is put forward 6 s for anything waiting on
    // ticks. The loop then gives the server thread up to 500 * 20 ms, 10 s of real time, to end.
    TickAdvanceManual(6 * 32768);
    for (int i = 0; i < 500 && IsThreadRunning(THREAD_ADSB_SERV); ++i) usleep(20000);
    EXPECT_FALSE(IsThreadRunning(THREAD_ADSB_SERV));
    ResetFisbUplink();
    // The clock and the signal setting belong to the whole process, so both are put back for later
    // tests.
    PlatformUseManualCounter(false);
    signal(SIGPIPE, SIG_DFL);
}

}  // namespace
