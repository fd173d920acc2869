// The values of one flight-data store record, sampled from the shared records.
#include <gtest/gtest.h>

#include <cmath>

#include "app/datastore_hooks.h"
#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "engine/engine.h"
#include "engine_pages/page.h"
#include "panel/discrete.h"
#include "svn/flightdata_merge.h"

namespace {

// The sampler reads process-wide records, so each test starts and ends with them reset; values
// left by one test would otherwise show up in another's columns.
class LogColumns : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        ResetEngineState();
        ResetEnginePagesState();
        ResetAhrsState();
        ResetAirDataState();
        ResetFlightData();
        G_inputBits = 0;
    }
    // Positions are stored as 262144 (2^18) units per degree, rounded to the nearest unit: 0.5
    // degrees is 131072.
    static int32_t Units(double deg) { return static_cast<int32_t>(std::lround(deg * 262144)); }
};

TEST_F(LogColumns, EachColumnFromItsSource) {
    // A non-zero count, with the two flags below, lets the air data through; the last part of the
    // test clears all three.
    G_AirData.validCount = 40;
    G_AirData.oatValid = 1;
    G_instValue[SENSORTEMP].sensorValid = 1;
    // Altitude loses its last digit by truncation, 12345 to 1234, while HOBBS_TIME rounds the same
    // number to 1235.
    G_AirData.altitude = 12345;
    G_AirData.ias = 1234;
    G_AirData.oat = -105;
    G_AirData.vs = -700;
    G_AirData.baro = 29921;
    G_AirData.wingPres = 42;
    // Wider than a column: the low 16 bits are kept, here 0x2345. The AHRS status 0x18001 likewise
    // becomes 0x8001, which reads as -32767.
    G_AoaState.aoa = 0x12345;
    G_instValue[RPM].value = 24455;  // 2445.5 rpm -> 2446 in tenths
    G_instValue[BATVOLTS].value = 138;
    G_instValue[EGT_1].value = 1400;
    G_instValue[ELEV_TRIM].value = -30;
    G_instValue[HOBBS_TIME].value = 12345;
    G_inputBits = 0x5;  // inputs 1 and 3 on
    G_Ahrs.pitch = -250;
    G_Ahrs.roll = 153;
    G_Ahrs.heading = 3599;
    // Slip and load factor drop a digit with halves rounded away from zero: -25 gives -3 and 105
    // gives 11.
    G_Ahrs.slip = -25;
    G_Ahrs.loadFactor = 105;
    G_Ahrs.status = 0x18001;
    // A position fills two columns, hundredths of a degree and the remaining hundred-thousandths:
    // 47.12345 gives 4712 and 345. Both parts carry the sign, so -71.50123 gives -7150 and -123.
    G_FlightData.lat = Units(47.12345);
    G_FlightData.lon = Units(-71.50123);
    G_FlightData.groundSpeed = 101.25f;
    // Rounds up to 3600 tenths; the column does not wrap to 0.
    G_FlightData.trueTrack = 359.96f;
    G_FlightData.track = 12.34f;
    int16_t c[kLogRecordColumns];
    SampleLogColumns(c);
    const struct {
        int32_t column;
        int16_t value;
    } expected[] = {
        {LOGCOL_ALTITUDE, 1234},   {LOGCOL_AOA, 0x2345},      {LOGCOL_AIRSPEED, 1234},  {LOGCOL_OAT, -105},
        {LOGCOL_VERTSPEED, -700},  {LOGCOL_RPM, 2446},        {4, 138},                 {LOGCOL_EGT_1, 1400},
        {LOGCOL_ELEV_TRIM, -30},   {LOGCOL_HOBBS_TIME, 1235}, {LOGCOL_INPUTS_123, 101}, {LOGCOL_PITCH, -250},
        {LOGCOL_ROLL, 153},        {LOGCOL_HEADING, 3599},    {LOGCOL_SLIP, -3},        {LOGCOL_G_METER, 11},
        {LOGCOL_AHRS_STATUS, -32767}, {LOGCOL_LATITUDE, 4712}, {LOGCOL_LAT_LWR, 345},   {LOGCOL_LONGITUDE, -7150},
        {LOGCOL_LON_LWR, -123},    {LOGCOL_GROUND_SPD, 1013}, {LOGCOL_TRACK_DTRUE, 3600}, {LOGCOL_TRACK_DMAG, 123},
        {LOGCOL_BARO, 29921},      {LOGCOL_AOA_WING_PSF, 42}, {LOGCOL_SPARE, 0},
    };
    // The name table is indexed two entries past the record's column number.
    for (const auto& e : expected) EXPECT_EQ(c[e.column], e.value) << G_logColumnNames[e.column + 2];

    // A refused AOA.QXC: no angle and no wing pressure.
    G_airFiles.aoaRefused = 1;
    // The angle and wing pressure set above are still in place, so zeros can come only from the
    // refusal.
    SampleLogColumns(c);
    EXPECT_EQ(c[LOGCOL_AOA], 0);
    EXPECT_EQ(c[LOGCOL_AOA_WING_PSF], 0);
    EXPECT_EQ(c[LOGCOL_AIRSPEED], 1234);
    // Cleared so that the AOA zeros checked next come from the invalid air data instead.
    G_airFiles.aoaRefused = 0;
    // Air data that are not valid (a refused AIRDATA file) and failed
    // temperature sensors: no value in their columns; the baro setting stays.
    G_AirData.validCount = 0;
    G_AirData.oatValid = 0;
    // A non-zero reading, so that a zero column shows the sensor flag was honoured.
    G_instValue[SENSORTEMP].value = 700;
    G_instValue[SENSORTEMP].sensorValid = 0;
    SampleLogColumns(c);
    for (int32_t column : {LOGCOL_ALTITUDE, LOGCOL_SENSORTEMP, LOGCOL_AOA, LOGCOL_AIRSPEED, LOGCOL_OAT,
                           LOGCOL_VERTSPEED, LOGCOL_AOA_WING_PSF})
        EXPECT_EQ(c[column], 0) << G_logColumnNames[column + 2];
    EXPECT_EQ(c[LOGCOL_BARO], 29921);
    // Engine values do not depend on the air data being valid.
    EXPECT_EQ(c[LOGCOL_RPM], 2446);
}

}  // namespace
