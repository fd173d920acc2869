// A common start for the tests of the admin, sensor and file pages: a fresh
// root with cfg/, the manual tick clock, the settings record at its defaults,
// the shared records saved and put back, and passes of a page run the way the
// set-up loop runs them (lists cleared, G_fontList current, a key event or
// knob counts pending). The texts a pass drew are read back from the glyph
// quads of G_fontList.
#pragma once
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "core/datastore.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/engine.h"
#include "grl2/backend.h"
#include "grl2/grl2_text.h"
#include "grl2/lists.h"
#include "panel/buttons.h"
#include "panel/iop.h"
#include "setup/install_pages.h"
#include "setup/setup.h"
#include "attitude/syscfg.h"
#include "tests/grl2/grl2_test_util.h"
#include "tests/support/test_support.h"
#include "ui/knobs.h"
#include "ui/messages.h"
#include "ui/screen.h"

namespace setuptest {

using grl2test::DrawnText;
using grl2test::ReadTexts;

class PageTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::InitGraphicsOnce();
        InitSysLog();
        TickUseManualClock(1000000);
        mkdir(root_.Path("cfg").c_str(), 0755);
        std::memcpy(savedModules_, G_modules, sizeof savedModules_);
        std::memcpy(savedSerial_, G_Serial, sizeof savedSerial_);
        std::memcpy(&savedNav_, &G_Nav, sizeof savedNav_);
        std::memcpy(&savedAddr_, &G_netAddr, sizeof savedAddr_);
        std::memcpy(savedLimits_, G_instLimits, sizeof savedLimits_);
        std::memcpy(savedCal_, G_instCal, sizeof savedCal_);
        std::memcpy(savedAnalog_, G_analogChannels, sizeof savedAnalog_);
        savedLinkOn_ = G_NetLinkOn;
#if defined(COCKPIT_LAYER_attitude)
        savedAhrs_ = G_AhrsModel;
#endif
        savedLog_ = G_logInterval;
        ResetNVRamState();
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetKnobState();
        ResetMessageState();
#if defined(COCKPIT_LAYER_setup)
        ResetAdminPageState();
        ResetSensorPageState();
        ResetFilesPageState();
#endif
#if defined(COCKPIT_LAYER_attitude)
        G_adminCode = kAdminCodeDefault;
#endif
        G_keyEvent = 0;
        G_calPage = 0;
        for (int p = 0; p < kSerialPortCount; ++p) G_Serial[p].port = p;
        G_netAddr.ownUnit = 175;
        G_netAddr.srcUnit = 176;
        for (int m : {MOD_AIR, MOD_AHRS, MOD_ENG}) {
            G_modules[m].hwMode = INTERNAL;
            G_modules[m].netMode = NET_OFF;
        }
    }
    void TearDown() override {
        for (const MODULE_CFG& m : G_modules)
            if (FileIsOpen(m.sockSlot)) FileClose(m.sockSlot);
        std::memcpy(G_modules, savedModules_, sizeof savedModules_);
        std::memcpy(G_Serial, savedSerial_, sizeof savedSerial_);
        std::memcpy(&G_Nav, &savedNav_, sizeof savedNav_);
        std::memcpy(&G_netAddr, &savedAddr_, sizeof savedAddr_);
        std::memcpy(G_instLimits, savedLimits_, sizeof savedLimits_);
        std::memcpy(G_instCal, savedCal_, sizeof savedCal_);
        std::memcpy(G_analogChannels, savedAnalog_, sizeof savedAnalog_);
        G_NetLinkOn = savedLinkOn_;
#if defined(COCKPIT_LAYER_attitude)
        G_AhrsModel = savedAhrs_;
#endif
        G_logInterval = savedLog_;
#if defined(COCKPIT_LAYER_attitude)
        G_adminCode = kAdminCodeDefault;
#endif
        G_keyEvent = 0;
        G_calPage = 0;
    }

    // One pass of a page as the set-up loop runs it.
    template <typename Page>
    void Pass(Page page) {
        for (GRL2_DRAW_LIST* d : {&G_drawList, &G_drawList2}) GRL2_ClearDrawList(d);
        GRL2_ClearFontList(&G_fontList);
        GRL2_SetCurFontList(&G_fontList);
        page();
    }
    template <typename Page>
    void Key(Page page, int32_t event) {
        G_keyEvent = event;
        Pass(page);
        EXPECT_EQ(G_keyEvent, 0) << "the page takes its key";
    }
    template <typename Page>
    void Turn(Page page, int32_t right, int32_t left = 0) {
        G_knobRight.detents = right;
        G_knobLeft.detents = left;
        Pass(page);
    }

    // Presses NEXT until the cursor is on item (from item 1).
    template <typename Page>
    void To(Page page, int item) {
        for (int i = 1; i < item; ++i) Key(page, 2);
    }
    // The row of the cursor mark "*" after a pass, in whole pixels; -1 without one.
    template <typename Page>
    float CursorY(Page page) {
        Pass(page);
        const DrawnText* t = Find("*");
        return t == nullptr ? -1.0f : std::round(t->top);
    }

    // The sweep of the hostile-word tests: on each of items rows from the
    // cursor on, detents, the knob push, detents again, each of keys, NEXT.
    template <typename Page>
    void SweepItems(Page page, int items, int32_t detents, std::initializer_list<int32_t> keys) {
        for (int item = 1; item <= items; ++item) {
            Turn(page, detents);
            Key(page, 6);
            Turn(page, detents);
            for (int32_t k : keys) Key(page, k);
            Key(page, 2);
        }
    }

    // A pass of a page rendered by Mesa on black (the draw list, then the
    // texts) and read back into f.
    template <typename Page>
    bool RenderPass(Page page, grl2test::Frame& f) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        Pass(page);
        GRL2_PushDrawList(&G_drawList);
        GRL2_PushFontList(&G_fontList);
        GRL2_RenderDrawList(&G_drawList);
        GRL2_RenderFontList(&G_fontList);
        return f.Read();
    }

    std::vector<DrawnText> Texts() const { return ReadTexts(G_fontList); }
    // The first text drawn that contains what, or null.
    const DrawnText* Find(const std::string& what) {
        texts_ = Texts();
        for (const DrawnText& t : texts_)
            if (t.text.find(what) != std::string::npos) return &t;
        return nullptr;
    }
    // The text whose top is at y and whose right end is at x (right-aligned values).
    std::string RightAt(float x, float y) {
        texts_ = Texts();
        for (const DrawnText& t : texts_)
            if (std::fabs(t.top - y) < 0.5f && std::fabs(t.right - x) < 1.0f) return t.text;
        return "";
    }
    std::string Log() const { return testsupport::LogText(root_); }
    std::string File(const char* p) const { return testsupport::ReadFile(root_.Path(p)); }
    bool MessageShown(const std::string& text) const {
        for (const MSG_ENTRY& m : G_msgRing)
            if (m.inUse && text == m.text) return true;
        return false;
    }

    testsupport::TempRoot root_;
    std::vector<DrawnText> texts_;
    MODULE_CFG savedModules_[MODULE_COUNT];
    SERIAL_PORT savedSerial_[kSerialPortCount];
    NAV_DATA savedNav_;
    NET_ADDR savedAddr_;
    INST_LIMITS savedLimits_[INST_COUNT];
    INST_CAL savedCal_[INST_COUNT];
    ANALOG_CHANNEL savedAnalog_[kAnalogChannelCount];
    int32_t savedLinkOn_ = 0, savedAhrs_ = 0, savedLog_ = 0;
};

}  // namespace setuptest
