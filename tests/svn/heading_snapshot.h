// The flight-data snapshot filled the way the main loop fills it (attitude
// step, GPS step, merge), with a GPS fix where the magnetic model puts the
// variation far from zero, so that the snapshot's true heading and its
// magnetic one differ by many degrees. The model is our own tilted dipole,
// written into the test root: no outside data is needed.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "attitude/ahrs_drivers.h"
#include "devices/navdata.h"
#include "mapdata/magvar.h"
#include "platform/paths.h"
#include "svn/flightdata_merge.h"
#include "tests/support/test_support.h"

namespace headingtest {

// A centred dipole tilted well off the spin axis (nT, degree 1 only).
inline constexpr const char* kTiltedDipole =
    "2025.0            DIPOLE     01/01/2025\n"
    "  1  0  -28000.0       0.0        0.0        0.0\n"
    "  1  1   -6000.0    9000.0        0.0        0.0\n"
    "999999999999999999999999999999999999999999999999\n";

// The fix used throughout: its variation under the dipole is about 27 degrees east.
inline constexpr float kFixLat = 45.0f, kFixLon = -100.0f;

// Writes the dipole where the display reads its model, and loads it.
inline void LoadTiltedDipole() {
    ASSERT_TRUE(PlatformMakeDirs("/home/root/map"));
    char path[512];
    ASSERT_TRUE(testsupport::WriteFile(PlatformPath("/home/root/map/WMM.COF", path, sizeof path), kTiltedDipole));
    MagvarInit();
}

// GPS1 in record 0: valid, position received and valid, integrity; ground
// speed and magnetic track in tenths.
inline NAV_SOURCE* GpsFix(int32_t gsTenths, int32_t trackTenths) {
    NAV_SOURCE* s = NavSource(0);
    s->present = 1;
    s->kind = 1;
    s->activePart = 1;
    s->nameIdx = 1;
    s->gpsFlags = 0x3009u;
    s->lat = kFixLat;
    s->lon = kFixLon;
    s->trackMag = static_cast<int16_t>(trackTenths);
    s->gndSpeed = static_cast<uint16_t>(gsTenths);
    return s;
}

// One pass of the snapshot's steps with the AHRS heading in tenths (magnetic).
inline void Merge(int32_t ahrsTenths) {
    G_Ahrs.heading = static_cast<int16_t>(ahrsTenths);
    if (G_Ahrs.validCount <= 0) G_Ahrs.validCount = 40;
    SVN_UpdateAttitude();
    SVN_UpdateGps();
    SVN_MergeFlightData();
}

// The dipole loaded, the fix in record 0 tracking the heading, and one merge
// with the AHRS on magTenths; fails unless the snapshot's true heading lies at
// least 10 degrees off the magnetic one.
inline void MergeWithVariation(int32_t magTenths, int32_t gsTenths = 800) {
    LoadTiltedDipole();
    GpsFix(gsTenths, magTenths);
    Merge(magTenths);
    const SVN_DATA& fd = G_FlightData;
    ASSERT_GE(std::fabs(fd.variation), 10.0f) << "the dipole's variation at the fix";
    ASSERT_NEAR(fd.headingMag, static_cast<float>(magTenths) * 0.1f, 0.01f);
    ASSERT_GE(std::fabs(std::remainder(fd.heading - fd.headingMag, 360.0f)), 10.0f) << "true heading " << fd.heading;
}

}  // namespace headingtest
