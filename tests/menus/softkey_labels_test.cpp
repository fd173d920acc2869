// Softkey labels by page and menu path, and the knob labels.
#include <functional>
#include <string>
#include <vector>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "core/clock.h"
#include "core/recorder.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "menus/config_overlays.h"
#include "menus/softkey_labels.h"
#include "autopilot/ap_control.h"
#include "map/map_page.h"
#include "setup/setup.h"
#include "tests/ui/ui_fixture.h"
#include "grl2/grl2.h"
#include "vpx/vpx_link.h"

using uitest::UiTest;

namespace {

class SoftkeyLabels : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ResetClockState();
        ResetEngineState();
        ResetEnginePagesState();
        ResetAhrsState();
        ResetAirDataState();
        ResetSetupState();
        ResetVpxState();
        ResetConfigPageState();
        for (int n = 0; n < 5; ++n) NavSource(n)->nameIdx = kNavSrcNameNone;
    }
    std::vector<std::string> Labels(int first, int last) const {
        std::vector<std::string> v;
        for (int n = first; n <= last; ++n) v.push_back(Label(n));
        return v;
    }
};

TEST_F(SoftkeyLabels, ByPageAndMenuPath) {
    struct Case {
        const char* name;
        int page, path;
        std::function<void()> setup;
        std::vector<std::string> labels;  // 1 to 5
    } cases[] = {
        {"top, engine page", 1, 0, [] {}, {"PAGE", "TIMER", "ENGINE", " ", "CHECK"}},
        {"top, EFIS page", 2, 0, [] {}, {"PAGE", "TIMER", " ", "EFIS", "CHECK"}},
        {"top, map shown", 5, 0, [] { G_mapRegion.active = 1; }, {"PAGE", "MAP", " ", "EFIS", "CHECK"}},
        {"top, map page without strip", 7, 0, [] { G_mapRegion.active = 1; },
         {"PAGE", "MAP", " ", " ", "CHECK"}},
        {"top, map page with strip and air", 7, 0,
         [] {
             G_mapRegion.active = 1;
             G_mapEngine = 1;
             G_mapAir = 1;
         },
         {"PAGE", "MAP", "ENGINE", "EFIS", "CHECK"}},
        {"timer", 3, 2, [] { G_timerRunning = 1; }, {"RETURN", "STOP", "RESET", "CLOCK", "UP/DN"}},
        {"clock shown", 3, 24, [] {}, {"RETURN", "FORMAT", "SET", "NET SYNC", ""}},
        {"clock being set", 3, 24, [] { G_clockMode = 0; }, {"RETURN", "", "SAVE", "NET SYNC", ""}},
        {"clock, no own labels", 3, 243, [] {}, {"RETURN", "TIMER", "ENGINE", "EFIS", "CHECK"}},
        {"engine, Rotax with FADEC", 3, 3,
         [] {
             G_engineCfg.engineType = ENGINE_ROTAX;
             G_fadec.inUse = 1;
         },
         {"RETURN", "FUEL", " ", "FADEC", "OAT C/F"}},
        {"engine", 3, 3, [] {}, {"RETURN", "FUEL", "EGT/CHT", " ", "OAT C/F"}},
        {"fuel", 3, 32, [] {}, {"RETURN", "MODE", "FILL MAINS", "FILL ALL", "ADJ."}},
        {"peak detection off", 3, 33, [] {}, {"RETURN", " ", "PK DET OFF", "", ""}},
        {"peak sequence", 3, 33,
         [] {
             G_egtPeakDetect = 1;
             G_egtPeak.peakCount = 3;
             G_egtPeak.peakSeq[0] = 2;
             G_egtPeak.peakSeq[1] = 0;
             G_egtPeak.peakSeq[2] = 5;
         },
         {"RETURN", " ", "PK DET ON", "SEQ:316", ""}},
        {"settings without attitude", 1, 4, [] { Install({MOD_ENG, MOD_AIR}); },
         {"RETURN", "SETTINGS", "", "TIMER", "AP/FD"}},
        {"settings 2 with AOA", 3, 42,
         [] {
             Install({MOD_ENG, MOD_AHRS, MOD_AIR, MOD_AOA});
             G_AoaCfg.AOA_ENABLE = 1;
         },
         {"RETURN", "MORE", "G METER", "OAT C/F", "AOA"}},
        {"display options, six pack", 4, 422,
         [] {
             G_NVRam.displayOpts = 0x08;
             G_NVRam.windsGaugeOn = 0;
         },
         {"RETURN", "AHRS", "ENGINE ON", "WIND OFF", "(PAGE LIST)"}},
        {"display options", 3, 422,
         [] {
             G_NVRam.targetType = 1;
             G_NVRam.windsGaugeOn = 1;
         },
         {"RETURN", "AHRS", "TARGET ON", "WIND ON", "(PAGE LIST)"}},
        {"attitude adjustments, bad slip setting", 3, 4222, [] { G_NVRam.slipSens = 7; },
         {"RETURN", "HDG ADJ.", "ROLL ADJ.", "MAG ALIGN", "SB MED"}},
        {"attitude adjustments, administrator", 3, 4222, [] { G_NVRam.adminUser = 1; },
         {"RETURN", "HDG ADJ.", "ROLL ADJ.", "MAG ALIGN", "DEBUG"}},
        {"alignment start", 17, 42224, [] {}, {"RETURN", "", "START", "", ""}},
        {"alignment continue", 17, 42224, [] { G_MagAlignStep = 12; }, {"RETURN", "", "CONTINUE", "", ""}},
        {"alignment, VectorNav", 17, 42224,
         [] {
             G_MagAlignStep = 3;
             G_AhrsModel = 5;
         },
         {"RETURN", "", "", "", ""}},
        {"attitude debug", 3, 42225,
         [] {
             G_NVRam.adminUser = 1;
             G_AhrsStatus.aidingOn = 1;
         },
         {"RETURN", "DEBUG OFF", "RESET", " ", "AIDING ON"}},
        {"page config", 30, 4225, [] {}, {"RETURN", "NEXT", "", "KNOBLIST", "SAVE"}},
        {"knob config", 34, 42254,
         [] {
             G_knobSelectMode = 1;
             G_knobConfigSel = 1;
         },
         {"RETURN", "NEXT", "TURN SEL", "PAGELIST", "SAVE"}},
        {"g meter", 3, 423, [] { G_NVRam.gMeterOn = 1; }, {"RETURN", "RESET", "METER ON", "", ""}},
        {"AOA declutter cycle", 3, 425,
         [] {
             G_NVRam.aoaGaugeOn = 0;
             G_NVRam.aoaDeclutterOn = 1;
         },
         {"RETURN", "AOA ON", "AOA CAL", "AUDIO OFF", ""}},
        {"AOA from the link", 3, 425,
         [] {
             G_NVRam.aoaGaugeOn = 1;
             G_NVRam.aoaDeclutterOn = 1;
             G_modules[MOD_AIR].netMode = NET_RCV;
             G_AoaCfg.AOA_AUDIO = 1;
         },
         {"RETURN", "AOA DCLTR", "", "AUDIO ON", ""}},
        {"AOA calibration, landing", 3, 4253,
         [] {
             G_AoaState.aoaCapture = 2;
             G_AoaState.aoaLanding = 1;
             G_AoaCfg.WARNING_LANDING = 612;
         },
         {"RETURN", "PAGE", "RECORD", "1AA: 612", ""}},
        {"AOA calibration, save", 3, 4253, [] { G_AoaState.aoaCapture = 6; }, {"RETURN", "PAGE", "SAVE", "", ""}},
        {"navigation", 3, 43,
         [] {
             G_Nav.crsSel = 1;
             G_Nav.brgSel = 2;
             NavSource(1)->present = 1;
             NavSource(1)->nameIdx = 1;
             NavSource(1)->kind = 2;
             NavSource(2)->present = 0;  // absent: NONE
             NavSource(2)->nameIdx = 2;
         },
         {"RETURN", "CRS/GPS1", "BRG/NONE", "CDI NAV", "BUGS"}},
        {"navigation, no CDI source", 3, 43, [] { G_Nav.crsSel = 4; },
         {"RETURN", "CRS/NONE", "BRG/NONE", " --- ", "BUGS"}},
        {"bugs", 3, 435, [] { G_Nav.flags = 0x30; }, {"RETURN", "HDG ON", "ALT ON", "SPD OFF", "SYNC BUGS"}},
        {"autopilot", 3, 45,
         [] {
             G_NVRam.apLatMode = 2;
             G_NVRam.apVertMode = 6;
             G_NVRam.displayOpts = 0x05;
         },
         {"RETURN", "SETTINGS", "LAT NAV", "VER ARM", "FD/HITS ON"}},
        {"autopilot gains", 3, 4523, [] {}, {"RETURN", "ALTGAIN", "GSGAIN", "FDGAIN", ""}},
        {"map", 5, 6, [] {}, {"RETURN", "NRST", "-D->", "SETTINGS", "CHECK"}},
        {"map page of a map-only unit", 8, 6, [] { Install({}); }, {" ", "NRST", "-D->", "SETTINGS", "CHECK"}},
        {"nearest, no item", 5, 62, [] {}, {"RETURN", " ", "CHART", "STOPNAV", "GOTO"}},
        {"FIND, an airport", 5, 63, [] { G_mapSelItem.itemKind = 1; }, {"RETURN", "INFO", "CHART", "STOPNAV", "GOTO"}},
        {"chart", 5, 633, [] {}, {"RETURN", " ", "PREV", "NEXT", "GOTO"}},
        {"map settings (terrain on at start)", 5, 64, [] { G_Nav.mapSrc = 5; },
         {"RETURN", "MORE", "TERR ON", "WX", "SRC/NONE"}},
        {"weather", 5, 643, [] { G_mapWeatherDevice = 2; },
         {"RETURN", "NXRD OFF", "LGHT OFF", "WNDS OFF", "WX: ADS-B"}},
        {"unknown path", 3, 999, [] {}, {"RETURN", "TIMER", "ENGINE", "EFIS", "CHECK"}},
        {"checklist", 12, 0, [] { G_checkPage = 5; }, {"RETURN", "MAINT.", "FLT PLAN", "PREV PG", "NEXT PG"}},
        {"maintenance", 11, 523, [] { G_checkPage = 20; },
         {"RETURN", "DATA LOGS", "SYS LOGS", "CALIBRATION", "UPDATE"}},
        {"flight plan followed", 11, 53,
         [] {
             G_checkPage = 26;
             G_Nav.crsSel = 3;
             G_Nav.fltPlan.activePlan = 3;
             G_NVRam.apVertMode = 7;
             G_NVRam.apLatMode = 2;
         },
         {"RETURN", "SRCSEL", "SUSPEND", "CHART", "EDIT"}},
        {"start-up", 40, 0, [] {}, {" ", " ", "I AGREE", " ", " "}},
        {"set-up tables", 52, 0, [] {}, {"RETURN", "NEXT", "PREV", "COPY", "SAVE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        G_pageId = c.page;
        G_menuPath = c.path;
        c.setup();
        UpdateSoftkeys();
        EXPECT_EQ(Labels(1, 5), c.labels);
        EXPECT_EQ(G_softkeyRefresh, 1);
        TearDown();
    }
}

// On path 523 the recorder key follows the system mode, on the maintenance
// page and on the playback menu that its push opens.
TEST_F(SoftkeyLabels, RecorderKeyFollowsTheModeOnTheAdminPath) {
    G_pageId = 11;
    G_menuPath = 523;
    const std::pair<uint8_t, const char*> modes[] = {{0, "START REC"}, {1, "STOP REC"}, {2, "NEXT"}, {3, ""}};
    for (int32_t sub : {20, 27})
        for (const auto& [mode, label] : modes) {
            G_checkPage = sub;
            G_NVRam.systemMode = mode;
            UpdateSoftkeys();
            EXPECT_EQ(Label(6), label) << "sub-page " << sub << ", mode " << +mode;
            EXPECT_EQ(Label(2), "DATA LOGS") << "sub-page " << sub;
        }
    G_checkPage = 0;
    G_NVRam.systemMode = 0;
}

TEST_F(SoftkeyLabels, BuildingTheSlipLabelRepairsTheSetting) {
    G_pageId = 3;
    G_menuPath = 4222;
    G_NVRam.slipSens = 7;
    UpdateSoftkeys();
    EXPECT_EQ(G_NVRam.slipSens, 1);
}

TEST_F(SoftkeyLabels, WeatherSourceLabelKeptForAnUnknownSource) {
    G_pageId = 5;
    G_menuPath = 643;
    G_mapWeatherDevice = 1;
    UpdateSoftkeys();
    EXPECT_EQ(Label(5), "WX: XM");
    G_mapWeatherDevice = 9;
    UpdateSoftkeys();
    EXPECT_EQ(Label(5), "WX: XM");
}

TEST_F(SoftkeyLabels, SoundingAlertNamesSoftkey1) {
    G_currentAlert = 5;
    for (int page : {3, 12}) {
        G_pageId = page;
        UpdateSoftkeys();
        EXPECT_EQ(Label(1), "MAIN VOLTS") << page;
    }
}

TEST_F(SoftkeyLabels, CheckScreenExtraLabels) {
    G_pageId = 11;
    G_checkPage = 20;
    G_menuPath = 5232;
    G_dataCopyMinutes = 90;
    UpdateSoftkeys();
    EXPECT_EQ(Labels(2, 7), (std::vector<std::string>{" ", " ", "START", "CANCEL", "1.5 Hrs", " "}));

    G_checkPage = 26;
    G_menuPath = 535;
    G_Nav.fltPlan.activePlan = 1;
    UpdateSoftkeys();
    EXPECT_EQ(Labels(2, 6), (std::vector<std::string>{"XFR INTFP", " ", " ", " ", "<-(SEL)->"}));
}

TEST_F(SoftkeyLabels, KnobLabels) {
    struct Case {
        const char* name;
        int knob;  // 0 or 1
        int function;
        int path;
        std::function<void()> setup;
        int label;  // cell written
        const char* text;
    } cases[] = {
        {"page list push", 0, KNOB_NONE, 3, [] {}, 6, "(PAGE LIST)"},
        {"pitch adjust push", 0, KNOB_NONE, 42, [] {}, 6, "PITCH ADJ."},
        {"synthetic vision", 0, KNOB_NONE, 422, [] { G_NVRam.svnFlags = 1; }, 6, "SVN ON"},
        {"north up", 0, KNOB_NONE, 64, [] { G_NVRam.mapView = 0x20; }, 6, "NORTH UP"},
        {"units", 0, KNOB_NONE, 642, [] { G_navUnits = 2; }, 6, "KPH/KM"},
        {"top level", 0, KNOB_NONE, 0, [] {}, 6, ""},
        {"dim", 0, KNOB_DIM, 0, [] { G_NVRam.dimLevel = 555; }, 6, "DIM: 56"},
        {"dim on battery", 0, KNOB_DIM, 0,
         [] {
             G_powerState = POWER_BAT_AUTH;
             G_dimOnBattery = 300;
         },
         6, "DIM: 30"},
        {"baro", 1, KNOB_BARO, 0, [] {}, 7, "<-BARO->"},
        {"vertical speed", 0, KNOB_VSPD, 0, [] { G_NVRam.vsBug = 700; }, 6, "VS:700"},
        {"vertical speed, m/s", 0, KNOB_VSPD, 0,
         [] {
             G_NVRam.vsBug = 700;
             G_instLimits[VERTSPEED].UNITS = 1;
         },
         6, "VS:3.6"},
        {"fast forward", 0, KNOB_FASTF, 0, [] { G_playbackSpeed = 3; }, 6, "<-FFx4->"},
        {"fuel down", 0, KNOB_FUEL, 32, [] { G_NVRam.knobAdjust = -7; }, 6, "-0.7"},
        {"fuel up", 0, KNOB_FUEL, 32, [] { G_NVRam.knobAdjust = 25; }, 6, " 2.5"},
        {"pitch adjust", 0, KNOB_PADJ, 42, [] { G_NVRam.pitchAdj = -15; }, 6, "ANG: -1.5"},
        {"heading adjust", 0, KNOB_HADJ, 4222, [] { G_NVRam.headingAdj = 0; }, 6, "HDG: +0.0"},
        {"roll adjust", 0, KNOB_RADJ, 4222, [] { G_NVRam.rollAdj = 23; }, 6, "ROLL: +2.3"},
        {"minimum speed", 0, KNOB_MIN, 452, [] { G_NVRam.apMinSpd = 80; }, 6, "MIN:80"},
        {"maximum speed, mph", 0, KNOB_MAX, 452,
         [] {
             G_NVRam.apMaxSpd = 200;
             G_instLimits[AIRSPEED].UNITS = 1;
         },
         6, "MAX:230"},
        {"roll gain", 0, KNOB_ROLL_ALT, 4522, [] { G_NVRam.apGains[ApGainIndex(0, 1)] = 1999; }, 6, "ROLL:2.00"},
        {"altitude gain", 0, KNOB_ROLL_ALT, 4523, [] { G_NVRam.apGains[ApGainIndex(1, 1)] = 5000; }, 6,
         "ALT:5.00"},
        {"glide slope gain", 0, KNOB_LOC_GS, 4523, [] { G_NVRam.apGains[ApGainIndex(3, 3)] = 1994; }, 6,
         "GS:1.99"},
        {"localiser gain", 0, KNOB_LOC_GS, 4522, [] { G_NVRam.apGains[ApGainIndex(0, 3)] = 1234; }, 6,
         "LOC:1.23"},
        {"flight director gain", 0, KNOB_FDGAIN, 4523, [] { G_NVRam.apGains[ApGainIndex(4, 3)] = 500; }, 6,
         "FD:0.50"},
        {"pan, second knob", 1, KNOB_PAN_VER, 633, [] {}, 7, " "},
        {"pan", 0, KNOB_PAN_LAT, 633, [] {}, 6, "<-LFT/RHT->"},
        {"VP-X on the second knob writes the main cell", 1, KNOB_VPX, 0, [] { G_vpxSelDevice = 29; }, 6,
         "<LFT/RHT>"},
        {"VP-X wig-wag", 0, KNOB_VPX, 0, [] { G_vpxSelDevice = 254; }, 6, "<AUTO/ON>"},
        {"unused function", 0, KNOB_UNUSED, 0, [] {}, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetPanel(2);
        G_pageId = 3;
        G_menuPath = c.path;
        SetSoftkeyLabel(6, "OLD6");
        SetSoftkeyLabel(7, "OLD7");
        (c.knob == 0 ? G_knobRight : G_knobLeft).function = c.function;
        c.setup();
        UpdateKnobLabels();
        EXPECT_EQ(Label(c.label), c.text);
        TearDown();
    }
}

TEST_F(SoftkeyLabels, SingleKnobPanelBuildsOnlyTheMainKnobLabel) {
    SetPanel(0);
    SetSoftkeyLabel(7, "OLD7");
    G_knobLeft.function = KNOB_BARO;
    G_knobRight.function = KNOB_HDG;
    UpdateKnobLabels();
    EXPECT_EQ(Label(6), "<-HDG->");
    EXPECT_EQ(Label(7), "OLD7");
}

TEST_F(SoftkeyLabels, UnitsLabelRepairsABadUnitSetting) {
    G_menuPath = 642;
    G_navUnits = 5;
    G_NVRam.mapOpts = 0xC4;
    UpdateKnobLabels();
    EXPECT_EQ(Label(6), "KTS/NM");
    EXPECT_EQ(G_navUnits, 0);
    EXPECT_EQ(G_NVRam.mapOpts, 0x04);
}

}  // namespace
