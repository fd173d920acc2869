// The starting state of the autopilot tests: a fresh root with the log, the
// manual clock, the settings at their defaults, the heading, altitude and
// speed bugs on, no source selected, the records of attitude, air data, the
// snapshot and the autopilot as at load, and every display-link event noted.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "devices/navdata.h"
#include "autopilot/ap_guidance.h"
#include "autopilot/ap_control.h"
#include "autopilot/qxcu.h"
#include "mapdata/flight_plans.h"
#include "records/ahrs.h"
#include "records/airdata.h"
#include "records/angles.h"
#include "records/flightdata.h"
#include "tests/support/test_support.h"

namespace aptest {

struct SentEvent {
    int32_t code, a0, a1, apply;
    bool operator==(const SentEvent&) const = default;
};
inline std::vector<SentEvent> g_events;

// A stored gain word (the settings record is packed: read and written by value).
struct GainWord {
    int index;
    operator uint16_t() const { return G_NVRam.apGains[index]; }
    GainWord& operator=(const GainWord& other) { return *this = static_cast<uint16_t>(other); }
    GainWord& operator=(uint16_t v) {
        G_NVRam.apGains[index] = v;
        return *this;
    }
};

class ApTest : public ::testing::Test {
protected:
    testsupport::TempRoot root;

    void SetUp() override {
        InitSysLog();
        TickUseManualClock(1000000);
        ResetNVRamState();
        ResetNetState();
        ResetNavState();
        ResetSensorRecords();
        ResetFlightData();
        ResetAutopilotState();
        ResetApLateralSteps();
        ResetApVerticalSteps();
        ResetQxcuState();
        Fresh();
        NetSetSendObserver(NoteEvent);
    }
    void TearDown() override { NetSetSendObserver(nullptr); }

    // The per-case part of the start (also between the rows of a table).
    static void Fresh() {
        std::memset(&G_NVRam, 0, sizeof G_NVRam);
        SetNVRamDefaults();
        ResetNavState();
        ResetSensorRecords();
        ResetFlightData();
        ResetAutopilotState();
        for (int s = 0; s < 5; ++s) {
            std::memset(NavSource(s), 0, sizeof(NAV_SOURCE));
            NavSource(s)->nameIdx = kNavSrcNameNone;
        }
        G_Nav.crsSel = G_Nav.brgSel = 4;
        G_Nav.flags = 0x70;
        G_airDataScale = AIRSPEED_SCALE{"KTS", 200, 150, 100, 60, 50};
        g_events.clear();
    }
    // The attitude and air-data records as at load (their drivers lie above).
    static void ResetSensorRecords() {
        G_Ahrs = {};
        G_AirData = {};
        G_airDataScale = {};
    }
    static void NoteEvent(const uint8_t* d, int32_t) {
        if (d[3] != kNetItemEvent) return;
        NET_EVENT_MSG m;
        std::memcpy(&m, d + kNetHeaderSize, sizeof m);
        g_events.push_back({m.code, m.arg[0], m.arg[1], m.apply});
    }
    bool Logged(const std::string& line) const {
        for (const std::string& l : testsupport::LogLines(root))
            if (l == line) return true;
        return false;
    }
    static void Gps(int n, uint8_t nameIdx) {
        NAV_SOURCE* s = NavSource(n);
        s->present = 1;
        s->nameIdx = nameIdx;
        s->activePart = 1;
        s->gpsFlags = 1;
    }
    static GainWord Gain(int c, int t) { return GainWord{ApGainIndex(c, t)}; }
};

}  // namespace aptest
