// The product poller and the link pass, on the manual tick clock with the
// product files' modification times set.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <memory>

#include "core/pack.h"
#include "core/threads.h"
#include "core/xfer.h"
#include "platform/net.h"
#include "tests/support/test_support.h"
#include "tests/weather/wxstore_fixture.h"

namespace {

constexpr uint32_t kSecond = 32768;

class WxPoll : public WxStoreTest {
protected:
    void SetUp() override {
        WxStoreTest::SetUp();
        LoadStations({"KABC"});
        // The clock runs well ahead of the files' change times, which the
        // tests cannot set: only the modification times decide.
        G_dateTime.tvSec = static_cast<int32_t>(time(nullptr)) + 1000;
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
    }
    void TearDown() override {
        XferStop();
        ResetNetState();
        WxStoreTest::TearDown();
    }
    // Writes a packed product file with the stamp and sets its modification
    // time to `age` seconds before the clock.
    void WriteProduct(const char* path, const std::vector<uint8_t>& product, uint32_t stamp, int age) {
        uint8_t time[8] = {};
        std::memcpy(time, &stamp, 4);
        DeleteFile(path);
        ASSERT_GT(FilePack(path, 0x58574D58, 1, 0, time, product.data(), static_cast<uint32_t>(product.size())), 0);
        SetAge(path, age);
    }
    void SetAge(const char* path, int age) {
        const timespec t[2] = {{G_dateTime.tvSec - age, 0}, {G_dateTime.tvSec - age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, root_.Path(path).c_str(), t, 0), 0) << path;
    }
    std::vector<uint8_t> Metar(const char* time) {
        return TextProduct(kWxTypeMetar, {std::string("KABC ") + time + "Z 18010KT 10SM CLR 12/08 A3012"}, "METAR ");
    }
    // One poll pass: more than a second after the previous one.
    static void PollPass(uint32_t seconds = 2) {
        TickAdvanceManual(seconds * kSecond);
        G_dateTime.tvSec += static_cast<int32_t>(seconds);
        WX_PollProducts();
    }
    static uint32_t MetarStamp() { return G_Wx.metar.stamp.sec; }
};

TEST_F(WxPoll, AFileLoadsOnceSettledAndNotAgainWithin10s) {
    WriteProduct("/home/root/wx/xm/metar", Metar("121153"), 1001, 5);
    WX_PollProducts();
    EXPECT_EQ(MetarStamp(), 0u) << "changed 5 s ago";
    PollPass(4);
    EXPECT_EQ(MetarStamp(), 0u) << "changed 9 s ago";
    PollPass(2);
    EXPECT_EQ(MetarStamp(), 1001u) << "changed 11 s ago";
    EXPECT_NE(WX_FindStation(MapFindIdent("KABC"), &G_Wx.metar), nullptr);

    WriteProduct("/home/root/wx/xm/metar", Metar("121253"), 1002, 30);
    PollPass(2);
    PollPass(2);
    PollPass(2);
    EXPECT_EQ(MetarStamp(), 1001u) << "loaded 6 s ago";
    PollPass(5);
    EXPECT_EQ(MetarStamp(), 1002u) << "loaded 11 s ago";
    G_Wx.metar.stamp.sec = 0;
    PollPass(12);
    EXPECT_EQ(MetarStamp(), 0u) << "unchanged: not read again";
}

TEST_F(WxPoll, HeaderOnlyAndUnpackableFilesAreNotHandedOn) {
    WriteProduct("/home/root/wx/xm/metar", {}, 1001, 20);
    ASSERT_TRUE(testsupport::WriteFile(root_.Path("/home/root/wx/xm/taf"), std::string(400, 'z')));
    SetAge("/home/root/wx/xm/taf", 20);
    G_Wx.forceReload = 1;
    WX_PollProducts();
    EXPECT_EQ(G_Wx.metar.valid, 0);
    EXPECT_EQ(G_Wx.taf.valid, 0);
    const size_t unpackErrors = Count(Log(), "File Unpack");
    EXPECT_GE(unpackErrors, 1u);
    for (int i = 0; i < 4; ++i) PollPass(12);
    EXPECT_EQ(Count(Log(), "File Unpack"), unpackErrors) << "not read again until it changes";
    EXPECT_EQ(G_Wx.forceReload, 0);
}

TEST_F(WxPoll, ASourceSwitchLoadsEveryProductInOneCall) {
    WriteProduct("/home/root/wx/xm/metar", Metar("121153"), 1001, 1);
    WriteProduct("/home/root/wx/xm/taf", TextProduct(kWxTypeTaf, {"KABC 090315Z 0903/1006 27007KT"}, "TAF "), 1002, 1);
    std::vector<uint8_t> lightning(29 + 24 + 8, 0);
    lightning[0] = kWxTypeLightning;
    lightning[1] = 1;
    lightning[29 + 20] = 1;
    WriteProduct("/home/root/wx/xm/lghtng", lightning, 1003, 1);
    G_Wx.forceReload = 1;
    WX_PollProducts();
    EXPECT_EQ(MetarStamp(), 1001u);
    EXPECT_EQ(G_Wx.taf.stamp.sec, 1002u);
    EXPECT_EQ(G_Wx.lightning.stamp.sec, 1003u);
    EXPECT_EQ(G_Wx.lightning.strikeCount, 1u);
    EXPECT_EQ(G_Wx.forceReload, 0);
}

TEST_F(WxPoll, NoSourceReadsAndLinksNothing) {
    WriteProduct("/home/root/wx/xm/metar", Metar("121153"), 1001, 60);
    G_Wx.xmStatus.serverUnit = 175;
    G_Wx.xmStatus.stamps[1].sec = 5000;
    std::snprintf(G_Wx.xmStatus.names[1], 32, "/home/root/wx/xm/srv/metar01");
    G_mapWeatherDevice = 0;
    for (int i = 0; i < 6; ++i) PollPass(1);
    EXPECT_EQ(MetarStamp(), 0u);
    EXPECT_EQ(G_wxXmProducts[1].linkedStamp, 0u);
}

// ---- link pass ----

struct LinkCase {
    const char* what;
    int32_t source, unit, index;
    const char* name;  // nullptr: 32 bytes without a terminator
    bool linked;
    const char* log;   // expected log text, or nullptr
};

class WxLink : public WxPoll {
protected:
    static XM_STATUS& Status(int32_t source) { return source == 1 ? G_Wx.xmStatus : G_Wx.fisbStatus; }
    static void Announce(const LinkCase& c, uint32_t stamp) {
        XM_STATUS& s = Status(c.source);
        ++(c.source == 1 ? G_Wx.xmStatusCount : G_Wx.fisbStatusCount);  // as the link's receiver counts it
        s.serverUnit = c.unit;
        s.stamps[c.index].sec = stamp;
        if (c.name != nullptr) std::snprintf(s.names[c.index], sizeof s.names[c.index], "%s", c.name);
        else std::memset(s.names[c.index], 'a', sizeof s.names[c.index]);
    }
    std::string LinkTarget(int32_t source, int32_t index) {
        const std::string link = root_.Path(WX_ProductTable(source)[index].path);
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(link, ec);
        return ec ? "" : target.string();
    }
};

TEST_F(WxLink, LinkTable) {
    const LinkCase cases[] = {
        {"own unit", 1, 175, 1, "/home/root/wx/xm/srv/metar01", true, nullptr},
        {"other display", 1, 176, 2, "/home/root/wx/xm/srv/taf02", true, "File Transfer client thread not running"},
        {"FIS-B plain name", 2, 175, 1, "/home/root/wx/fisb/srv/metar.7", true, nullptr},
        {"address 180", 1, 180, 1, "/home/root/wx/xm/srv/metar01", false, "ERROR: WX: Invalid server ip:180\n"},
        {"unit 174", 1, 174, 1, "/home/root/wx/xm/srv/metar01", false, "Status of unit 174 not linked"},
        {"unit of a third display", 1, 177, 1, "/home/root/wx/xm/srv/metar01", true,
         "File Transfer client thread not running"},
        {"dot dot", 1, 175, 1, "/home/root/wx/xm/srv/../../x01", false, "name refused"},
        {"other product", 1, 175, 1, "/home/root/wx/xm/srv/taf01", false, "name refused"},
        {"one digit", 1, 175, 1, "/home/root/wx/xm/srv/metar1", false, "name refused"},
        {"three digits", 1, 175, 1, "/home/root/wx/xm/srv/metar011", false, "name refused"},
        {"outside srv", 1, 175, 1, "/home/root/wx/xm/metar01", false, "name refused"},
        {"other folder", 1, 175, 1, "/etc/passwd", false, "name refused"},
        {"FIS-B sub-folder", 2, 175, 1, "/home/root/wx/fisb/srv/a/b", false, "name refused"},
        {"FIS-B folder only", 2, 175, 1, "/home/root/wx/fisb/srv/", false, "name refused"},
        {"not terminated", 1, 175, 1, nullptr, false, "name refused"},
        {"no handler", 1, 175, 20, "/home/root/wx/xm/srv/airmets00", false, nullptr},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWxState();
        WX_ResetProducts();
        testsupport::WriteFile(root_.Path("/home/root/logs/SYSLOG.QLS"), "");
        G_mapWeatherDevice = c.source;
        Announce(c, 5000);
        for (int i = 0; i < 3; ++i) PollPass(1);
        const std::string want = c.name == nullptr ? "" : root_.Path(c.name);
        EXPECT_EQ(LinkTarget(c.source, c.index), c.linked ? want : "");
        EXPECT_EQ(WX_ProductTable(c.source)[c.index].linkedStamp, c.linked ? 5000u : 0u);
        if (c.log != nullptr) EXPECT_NE(Log().find(c.log), std::string::npos) << Log();
        else EXPECT_EQ(Log().find("WX:"), std::string::npos) << Log();
        DeleteFile(WX_ProductTable(c.source)[c.index].path);
    }
}

// Before the source's first status record its empty record names no server:
// nothing is linked and nothing logged.
TEST_F(WxLink, NothingBeforeTheFirstStatusRecord) {
    G_mapWeatherDevice = 1;
    for (int i = 0; i < 3; ++i) PollPass(1);
    EXPECT_EQ(Log().find("WX:"), std::string::npos) << Log();
}

TEST_F(WxLink, InvalidAddressIsLoggedFiveTimes) {
    Announce({"", 1, 180, 1, "/home/root/wx/xm/srv/metar01", false, nullptr}, 5000);
    for (int i = 0; i < 20; ++i) PollPass(1);
    EXPECT_EQ(Count(Log(), "ERROR: WX: Invalid server ip:180\n"), 5u);
}

TEST_F(WxLink, ANewerFileIsLinkedAgainAfterASecond) {
    const LinkCase c{"", 1, 175, 1, "/home/root/wx/xm/srv/metar00", true, nullptr};
    Announce(c, 5000);
    for (int i = 0; i < 3; ++i) PollPass(1);
    EXPECT_EQ(G_wxXmProducts[1].linkedStamp, 5000u);
    Announce({"", 1, 175, 1, "/home/root/wx/xm/srv/metar01", true, nullptr}, 5001);
    for (int i = 0; i < 3; ++i) PollPass(1);
    EXPECT_EQ(G_wxXmProducts[1].linkedStamp, 5001u);
    EXPECT_EQ(LinkTarget(1, 1), root_.Path("/home/root/wx/xm/srv/metar01"));
    // The linked file is then loaded through the link once it has settled.
    WriteProduct("/home/root/wx/xm/srv/metar01", Metar("121153"), 1001, 60);
    for (int i = 0; i < 8; ++i) PollPass(2);
    EXPECT_EQ(MetarStamp(), 1001u);
}


// The transfer server of another display on its loopback address: answers
// one request with the bytes it holds.
class DisplayServer {
public:
    DisplayServer(int32_t unit, uint16_t port) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(0x7F000000u | static_cast<uint32_t>(unit));
        ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 5) == 0;
    }
    ~DisplayServer() { close(fd_); }
    bool ok() const { return ok_; }
    // Accepts one client and sends the size word and the file; the request line.
    std::string Serve(const std::string& file) {
        constexpr int kBoundMs = 30000;
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, kBoundMs) != 1) return "";
        const int c = accept(fd_, nullptr, nullptr);
        std::string request;
        pollfd q{c, POLLIN, 0};
        char buf[256];
        while (request.find('\n') == std::string::npos && poll(&q, 1, kBoundMs) == 1) {
            const ssize_t n = recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<size_t>(n));
        }
        const uint32_t size = static_cast<uint32_t>(file.size());
        std::string reply(4, '\0');
        std::memcpy(reply.data(), &size, 4);
        reply += file;
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(c);
        return request;
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// A server on any display of the aircraft is linked: its file is fetched
// from that display (or taken from this one), linked and loaded.
TEST_F(WxLink, AServerOnAnyDisplayIsFetchedLinkedAndLoaded) {
    ASSERT_GT(testsupport::UsePortOffset(), 0) << "no free port offset";
    NetSetAddress();
    ASSERT_EQ(StartThread(THREAD_XFER_REQ, XferReq, &G_netAddr, -1), 0);
    for (int32_t unit = 175; unit <= 179; ++unit) {
        SCOPED_TRACE(unit);
        ResetWxState();
        WX_ResetProducts();
        G_mapWeatherDevice = 1;
        const std::string name = "/home/root/wx/xm/srv/metar0" + std::to_string(unit - 175);
        const uint32_t stamp = 2000 + static_cast<uint32_t>(unit);
        WriteProduct(name.c_str(), Metar("121153"), stamp, 60);
        std::unique_ptr<DisplayServer> server;
        std::string file;
        if (unit != G_netAddr.ownUnit) {  // the file lives on the other display only
            file = testsupport::ReadFile(root_.Path(name));
            DeleteFile(name.c_str());
            server = std::make_unique<DisplayServer>(unit, PlatformPort(kXferPort));
            ASSERT_TRUE(server->ok());
        }
        Announce({"", 1, unit, 1, name.c_str(), true, nullptr}, 5000);
        for (int i = 0; i < 3; ++i) PollPass(1);
        EXPECT_EQ(G_wxXmProducts[1].linkedStamp, 5000u);
        EXPECT_EQ(LinkTarget(1, 1), root_.Path(name));
        if (server) {
            EXPECT_EQ(server->Serve(file), "XFER " + name + "\n");
            bool arrived = false;
            for (int i = 0; i < 600 && !arrived; ++i) {
                arrived = testsupport::Exists(root_.Path(name)) && testsupport::ReadFile(root_.Path(name)) == file;
                if (!arrived) usleep(50000);
            }
            ASSERT_TRUE(arrived) << Log();
        }
        for (int i = 0; i < 8; ++i) PollPass(2);
        EXPECT_EQ(MetarStamp(), stamp);
        EXPECT_EQ(Log().find("not linked"), std::string::npos) << Log();
        DeleteFile(G_wxXmProducts[1].path);
    }
}

}  // namespace
