// The starting state of the guidance tests: valid attitude and air data, the
// settings loaded, no pilot request pending, 120 kt over the ground and
// through the air; the helpers that run one guidance pass or one step.
#pragma once
#include "tests/autopilot/ap_fixture.h"

namespace aptest {

class ApGuidanceTest : public ApTest {
protected:
    void SetUp() override {
        ApTest::SetUp();
        G_Ahrs.validCount = 40;
        G_AirData.validCount = 40;
        G_Nav.hdgBug = 0;
        G_Nav.altBug = 5000;
        ApLoadSettings();
        // No pilot request pending: the guidance may move the mode bytes.
        TickAdvanceManual(0x20000);
        G_FlightData.gpsSpeed = 120;
        G_FlightData.airTas = 120;
    }
    static AP_LATERAL& Lat() { return G_Autopilot.lat; }
    static AP_VERTICAL& Vert() { return G_Autopilot.vert; }
    // Source record 0 on the course pointer as a GPS with the given flags.
    static void GpsSource(uint32_t gpsFlags) {
        G_Nav.crsSel = 0;
        NAV_SOURCE* s = NavSource(0);
        s->activePart = 1;
        s->gpsFlags = gpsFlags;
        s->rollSteerValid = 0;
    }
    static void NavRadio(uint16_t navFlags) {
        G_Nav.crsSel = 0;
        NAV_SOURCE* s = NavSource(0);
        s->activePart = 2;
        s->navFlags = navFlags;
    }
    static void Guide() { ApLateralGuidance(&G_Autopilot.lat); }
    static void Roll() {
        TickAdvanceManual(2196);
        ApRollCommand();
    }
    static void Step() {
        TickAdvanceManual(2196);
        ApVerticalStep();
    }
};

}  // namespace aptest
