// The pilot's YES to the CDI, map-source and autopilot-mode confirmations:
// what each changes, the confirmation that follows the internal flight plan
// onto the CDI, and the events that reach the other displays, read off the
// display link on loopback as another display hears them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "autopilot/ap_control.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/qxcu.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/fake_runner.h"
#include "tests/ui/ui_fixture.h"

namespace {

constexpr int kYes = 1;  // softkey 1 answers YES
constexpr int kOtherUnit = 176;
enum : uint8_t { GNAV1 = 0, GPS2 = 4, NAV2 = 5, INTFP = 9 };

struct Event {
    int32_t code, a0, a1, apply;
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{" << e.code << ", " << e.a0 << ", " << e.a1 << ", " << e.apply << "}";
}

// A control head on port 2 whose device is a plain file, /dev/head under the
// root: what the display tells the head lands in it.
void HeadOnPort2() {
    PlatformMakeDirs("/dev");
    char path[512];
    testsupport::WriteFile(PlatformPath("/dev/head", path, sizeof path), "");
    FileOpen("/dev/head", kSlotSerial0 + 2, kFileWrite, nullptr);
    G_Serial[2].func = 27;
    G_qxcuPort = 2;
}
std::string HeadText() {
    char path[512];
    return testsupport::ReadFile(PlatformPath("/dev/head", path, sizeof path));
}

class NavSelectTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        const int offset = cockpitrun::FreeLinkOffset(31);
        ASSERT_GE(offset, 0);
        setenv("COCKPIT_PORT_OFFSET", std::to_string(offset).c_str(), 1);
        ASSERT_EQ(NetOpenModuleSocket(MOD_SYSTEM), 1);
        // Another display's socket on the system port.
        listener_ = socket(AF_INET, SOCK_DGRAM, 0);
        int on = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(PlatformPort(static_cast<uint16_t>(G_modules[MOD_SYSTEM].port)));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    void TearDown() override {
        if (listener_ >= 0) close(listener_);
        FileClose(G_modules[MOD_SYSTEM].sockSlot);
        FileClose(kSlotSerial0 + 2);
        unsetenv("COCKPIT_PORT_OFFSET");
        ResetAutopilotState();
        UiTest::TearDown();
    }

    // Per case: this display's unit, four present sources (GNAV1, GPS2, NAV2,
    // the internal plan), CDI on GNAV1, bearing on NAV2, map on GPS2, the
    // heading and altitude bugs on, both autopilot modes off, no control head.
    static void Fresh(int32_t unit) {
        ResetMessageState();
        ResetAutopilotState();
        ResetApLateralSteps();
        ResetApVerticalSteps();
        ResetQxcuState();
        G_netAddr.ownUnit = unit;
        NetSetAddress();  // also starts the item sequences again
        const uint8_t names[4] = {GNAV1, GPS2, NAV2, INTFP};
        for (int n = 0; n < 4; ++n) {
            NAV_SOURCE* s = NavSource(n);
            s->present = 1;
            s->nameIdx = names[n];
            s->activePart = names[n] == NAV2 ? 2 : 1;
        }
        NavSource(4)->nameIdx = kNavSrcNameNone;
        G_Nav.crsSel = 0;
        G_Nav.brgSel = 2;
        G_Nav.mapSrc = G_Nav.mapGps = 1;
        G_Nav.flags = 0x31;
        G_NVRam.apLatMode = 0;
        G_NVRam.apVertMode = 0;
        G_NVRam.navSel = 2 << 4;
        G_pageId = 2;
    }

    // The events another display receives, n of them, each from this
    // display's own address; and no more than n sent.
    std::vector<Event> Received(size_t n) {
        std::vector<Event> out;
        while (out.size() < n && testsupport::WaitReadable(listener_, 10000)) {
            uint8_t d[2000];
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            const ssize_t len = recvfrom(listener_, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &fl);
            if (len != static_cast<ssize_t>(kNetHeaderSize + sizeof(NET_EVENT_MSG)) || d[3] != kNetItemEvent) continue;
            EXPECT_EQ(from.sin_addr.s_addr, G_netAddr.ownIp);
            NET_EVENT_MSG m;
            std::memcpy(&m, d + kNetHeaderSize, sizeof m);
            out.push_back({m.code, m.arg[0], m.arg[1], m.apply});
        }
        EXPECT_EQ(G_netItems[kNetItemEvent].txSeq, n);
        return out;
    }
    // The pending confirmation asking text, or none.
    static const MSG_ENTRY* Asking(const char* text) {
        for (const MSG_ENTRY& e : G_confirmRing)
            if (e.inUse && std::string(e.text) == text) return &e;
        return nullptr;
    }
    // The screens built so far (each build logs its page).
    size_t Builds() const {
        size_t n = 0;
        for (const std::string& l : LogLines()) n += l.starts_with("PAGE: InitScreenConfig(") ? 1 : 0;
        return n;
    }

    int listener_ = -1;
};

TEST_F(NavSelectTest, CdiSourceConfirmed) {
    struct Case {
        const char* what;
        int32_t unit;
        int32_t page;
        int32_t brgBefore;
        int32_t crs, brg;                   // asked
        int32_t crsAfter, brgAfter, flags;  // CDI flag bits after
        bool mapAsked;
        std::vector<Event> events;
    } cases[] = {
        {"bearing pointer off stays off", kOtherUnit, 2, 4, 2, 1, 2, 4, 0x02, false, {{17, 2, 4, 1}}},
        {"bearing pointer on follows", kOtherUnit, 2, 2, 1, 0, 1, 0, 0x01, false, {{17, 1, 0, 1}}},
        {"six-pack page rebuilt", kOtherUnit, 4, 2, 2, 2, 2, 2, 0x02, false, {{17, 2, 2, 1}}},
        {"primary sends its whole selection", kUnitPrimary, 2, 2, 1, 2, 1, 2, 0x01, false,
         {{17, 1, 2, 1}, {18, 1, 1, 1}, {37, 0, 0, 1}}},
        {"internal flight plan asks for the map", kOtherUnit, 2, 4, 3, 0, 3, 4, 0x01, true, {{17, 3, 4, 1}}},
        {"internal flight plan on the primary", kUnitPrimary, 2, 2, 3, 1, 3, 1, 0x01, true,
         {{17, 3, 1, 1}, {18, 1, 1, 1}, {37, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(c.unit);
        G_pageId = c.page;
        G_Nav.brgSel = c.brgBefore;
        G_NVRam.navSel = static_cast<uint8_t>(c.brgBefore << 4);
        const size_t builds = Builds();
        const int32_t words[2] = {c.crs, c.brg};
        PromptChange(PROMPT_CDI_SOURCE, words, 2);
        ASSERT_NE(Asking(" CHANGE CDI SOURCE? "), nullptr);
        HandleConfirmKey(kYes);
        EXPECT_EQ(+G_Nav.crsSel, c.crsAfter);
        EXPECT_EQ(+G_Nav.brgSel, c.brgAfter);
        EXPECT_EQ(G_Nav.flags & 0x03, c.flags);
        EXPECT_EQ(G_NVRam.navSel, ((c.crsAfter & 7) << 1) | ((c.brgAfter & 7) << 4));
        EXPECT_EQ(Builds() - builds, c.page == 4 ? 1u : 0u);
        EXPECT_EQ(Received(c.events.size()), c.events);
        EXPECT_EQ(Asking(" CHANGE CDI SOURCE? "), nullptr);
        const MSG_ENTRY* map = Asking(" CHANGE MAP SOURCE? ");
        ASSERT_EQ(map != nullptr, c.mapAsked);
        if (map != nullptr) {
            EXPECT_EQ(map->yesAction, SetMapSourceAction);
            EXPECT_EQ(std::vector<int32_t>(map->yesArgs, map->yesArgs + map->yesCount), std::vector<int32_t>{3});
        }
    }
}

// A new CDI source asks for the control head to be told the autopilot modes:
// once, as they stand when the system task takes the request, which it does
// before the framers answer what the head sent (the follow-plan YES may set
// the plan's modes after the source). A head gone by then is told nothing.
TEST_F(NavSelectTest, CdiSourceTellsTheHeadTheModes) {
    Fresh(kOtherUnit);
    HeadOnPort2();
    G_Serial[2].fpFramer = QXCU_FrameMsg;
    G_Serial[2].fpMsgParse = QXCU_ParseMsg;
    G_NVRam.apLatMode = 3;   // HARM
    G_NVRam.apVertMode = 6;  // VARM
    const int32_t words[2] = {2, 1};
    PromptChange(PROMPT_CDI_SOURCE, words, 2);
    HandleConfirmKey(kYes);
    EXPECT_EQ(G_apRequests.headModesAsked, 1);
    EXPECT_EQ(HeadText(), "");
    G_NVRam.apLatMode = 2;   // HNAV
    G_NVRam.apVertMode = 7;  // VFPL
    const std::string asked = "$FDE\r\n";
    SerialRxPut(2, reinterpret_cast<const uint8_t*>(asked.data()), static_cast<int32_t>(asked.size()));
    const auto pass = [] {
        ApTakeHeadRequest();
        PollSerialFramers();
    };
    pass();
    const std::string modes = "$FDE\r\n$FDA\r\n$AA\r\n$VAD\r\n$HN\r\n$LAD\r\n";
    EXPECT_EQ(HeadText(), modes + modes);  // the request's, then the answer
    EXPECT_EQ(G_apRequests.headModesAsked, 0);
    pass();
    EXPECT_EQ(HeadText(), modes + modes);
    EXPECT_EQ(Received(1), (std::vector<Event>{{17, 2, 1, 1}}));

    // The head taken off its port before the request is taken: nothing sent,
    // the request gone.
    SetCdiBrgSource(words, 2);
    ASSERT_EQ(G_apRequests.headModesAsked, 1);
    G_qxcuPort = -1;
    pass();
    EXPECT_EQ(HeadText(), modes + modes);
    EXPECT_EQ(G_apRequests.headModesAsked, 0);

    // Without a control head nothing is asked of one.
    Fresh(kOtherUnit);
    G_qxcuPort = -1;
    PromptChange(PROMPT_CDI_SOURCE, words, 2);
    HandleConfirmKey(kYes);
    EXPECT_EQ(G_apRequests.headModesAsked, 0);
    G_Serial[2].fpFramer = nullptr;
    G_Serial[2].fpMsgParse = nullptr;
}

// YES to the map question that follows puts the map on the internal plan.
TEST_F(NavSelectTest, InternalFlightPlanThenMapSource) {
    Fresh(kOtherUnit);
    const int32_t words[2] = {3, 2};
    PromptChange(PROMPT_CDI_SOURCE, words, 2);
    HandleConfirmKey(kYes);
    ASSERT_NE(Asking(" CHANGE MAP SOURCE? "), nullptr);
    HandleConfirmKey(kYes);
    EXPECT_EQ(+G_Nav.mapSrc, 3);
    EXPECT_EQ(+G_Nav.mapGps, 1);
    EXPECT_EQ(Received(2), (std::vector<Event>{{17, 3, 2, 1}, {18, 1, 3, 1}}));

    // On the internal plan already, the map is not asked about again.
    ResetMessageState();
    G_Nav.crsSel = 0;
    PromptChange(PROMPT_CDI_SOURCE, words, 2);
    HandleConfirmKey(kYes);
    EXPECT_EQ(Asking(" CHANGE MAP SOURCE? "), nullptr);
}

TEST_F(NavSelectTest, MapSourceAndAutopilotModesConfirmed) {
    struct Case {
        const char* what;
        int32_t unit;
        bool head;  // a control head connected
        int kind;
        int32_t w0, w1;
        int32_t mapSrc, lat, vert;  // after
        std::vector<Event> events;
    } cases[] = {
        {"map source", kOtherUnit, false, PROMPT_MAP_SOURCE, 1, 0, 0, 0, 0, {{18, 1, 0, 1}}},
        {"map source on the primary", kUnitPrimary, true, PROMPT_MAP_SOURCE, 1, 2, 2, 0, 0,
         {{17, 0, 2, 1}, {18, 1, 2, 1}, {37, 0, 0, 1}}},
        {"autopilot modes", kOtherUnit, true, PROMPT_AP_MODES, 2, 4, 1, 2, 4, {{37, 2, 4, 1}}},
        {"autopilot modes on the primary", kUnitPrimary, false, PROMPT_AP_MODES, 1, 6, 1, 1, 6,
         {{17, 0, 2, 1}, {18, 1, 1, 1}, {37, 1, 6, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh(c.unit);
        if (c.head) HeadOnPort2();
        const int32_t words[2] = {c.w0, c.w1};
        PromptChange(c.kind, words, 2);
        HandleConfirmKey(kYes);
        EXPECT_EQ(+G_Nav.mapSrc, c.mapSrc);
        EXPECT_EQ(+G_NVRam.apLatMode, c.lat);
        EXPECT_EQ(+G_NVRam.apVertMode, c.vert);
        EXPECT_EQ(Received(c.events.size()), c.events);
        EXPECT_EQ(c.head && !HeadText().empty(), c.head && c.kind == PROMPT_AP_MODES) << HeadText();
    }
}

// A short argument list changes nothing but still tells the other displays
// the selection as it stands.
TEST_F(NavSelectTest, TooFewWordsChangeNothing) {
    Fresh(kOtherUnit);
    const int32_t one[1] = {3};
    SetCdiBrgSource(one, 1);
    SetMapSourceAction(one, 0);
    SetApModesAction(one, 1);
    EXPECT_EQ(+G_Nav.crsSel, 0);
    EXPECT_EQ(+G_Nav.brgSel, 2);
    EXPECT_EQ(+G_Nav.mapSrc, 1);
    EXPECT_EQ(+G_NVRam.apLatMode, 0);
    EXPECT_EQ(Received(3), (std::vector<Event>{{17, 0, 2, 1}, {18, 1, 1, 1}, {37, 0, 0, 1}}));
}

}  // namespace
