/*
 * Turns the live engine, air-data, attitude and navigation records into one row of 16-bit log
 * columns and hands the store the functions that do it. Sampling first copies the instrument
 * values by column code, then overwrites the columns that need scaling, a validity test or another
 * source, so the overrides must stay after the general copy. Nothing is kept between calls. Values
 * beyond 16 bits lose their upper bits, which is why large ones are divided or split over two
 * columns first.
 */
#include "app/datastore_hooks.h"

#include <cmath>
#include <initializer_list>

#include "attitude/ahrs_drivers.h"
#include "attitude/airdata_sampling.h"
#include "engine/engine.h"
#include "records/engine_values.h"
#include "panel/discrete.h"
#include "svn/flightdata_merge.h"

namespace {

// Kept in 16 bits: the low half of the 32-bit value.
int16_t Low16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
// The nearest whole number, halves away from zero.
int64_t Nearest(double v) { return static_cast<int64_t>(v >= 0.0 ? v + 0.5 : v - 0.5); }

// Hundredths of a degree (truncated) and the remainder in 10^-5 degree of a
// position coordinate (2^-18 degree).
void Coordinate(int32_t units, int16_t* hundredths, int16_t* lower) {
    // Both parts carry the sign: about -12.34567 degrees gives -1234 hundredths and -567 in the
    // lower column, and -1234 * 1000 - 567 restores -1234567.
    const double deg = units / 262144.0;
    const int64_t h = static_cast<int64_t>(deg * 100.0);
    *hundredths = Low16(h);
    *lower = Low16(Nearest(deg * 100000.0) - 1000 * static_cast<int64_t>(*hundredths));
}

// Cylinders 5 and 6 follow the EGT count for their CHT columns too. A column not listed here
// answers 0.
int32_t EngineColumnOn(int32_t column) {
    switch (column) {
    case LOGCOL_TANK_3: return G_instLimits[TANK_3].ENABLE != 0;
    case LOGCOL_TANK_4: return G_instLimits[TANK_4].ENABLE != 0;
    case LOGCOL_EGT_5: case LOGCOL_EGT_6: case LOGCOL_CHT_5: case LOGCOL_CHT_6: return G_engineCfg.numEgt == 6;
    case LOGCOL_COOL_TEMP: return G_engineCfg.engineType == ENGINE_ROTAX;
    default: return 0;
    }
}

}  // namespace

void SampleLogColumns(int16_t column[kLogRecordColumns]) {
    for (int32_t c = 0; c < kLogRecordColumns; ++c) {
        // The code table has two more entries ahead of the record's columns, hence the offset of
        // 2. A code outside the instrument range leaves 0.
        const int32_t code = G_logColumnCodes[c + 2];
        column[c] = code >= 0 && code < INST_COUNT ? Low16(G_instValue[code].value) : 0;
    }
    // No value from air data that are not valid (an OAT by its own flag: a
    // display without air data may measure it).
    const bool air = AirDataValid(), aoa = air && !AoaCalRefused();
    if (G_instValue[SENSORTEMP].sensorValid == 0) column[LOGCOL_SENSORTEMP] = 0;
    column[LOGCOL_ALTITUDE] = air ? Low16(static_cast<int64_t>(G_AirData.altitude * 0.1)) : int16_t{0};
    column[LOGCOL_AOA] = aoa ? Low16(G_AoaState.aoa) : int16_t{0};
    column[LOGCOL_AIRSPEED] = air ? Low16(G_AirData.ias) : int16_t{0};
    column[LOGCOL_OAT] = G_AirData.oatValid != 0 ? Low16(G_AirData.oat) : int16_t{0};
    column[LOGCOL_VERTSPEED] = air ? Low16(G_AirData.vs) : int16_t{0};
    // The value is in tenths of an rpm: 24006 is logged as 2401.
    column[LOGCOL_RPM] = Low16(Nearest(G_instValue[RPM].value * 0.1));
    for (int32_t c : {LOGCOL_FLIGHT_TIME, LOGCOL_TACH_TIME, LOGCOL_HOBBS_TIME, LOGCOL_TODAY_TIME})
        column[c] = Low16(Nearest(G_instValue[G_logColumnCodes[c + 2]].value * 0.1));
    // Three inputs packed as decimal digits, input 1 first: bits 0 and 2 set give 101.
    column[LOGCOL_INPUTS_123] =
        static_cast<int16_t>(100 * (G_inputBits & 1) + 10 * ((G_inputBits >> 1) & 1) + ((G_inputBits >> 2) & 1));
    column[LOGCOL_PITCH] = Low16(G_Ahrs.pitch);
    column[LOGCOL_ROLL] = Low16(G_Ahrs.roll);
    column[LOGCOL_HEADING] = Low16(G_Ahrs.heading);
    column[LOGCOL_SLIP] = Low16(Nearest(G_Ahrs.slip * 0.1));
    column[LOGCOL_G_METER] = Low16(Nearest(G_Ahrs.loadFactor * 0.1));
    column[LOGCOL_AHRS_STATUS] = Low16(G_Ahrs.status);
    Coordinate(G_FlightData.lat, &column[LOGCOL_LATITUDE], &column[LOGCOL_LAT_LWR]);
    Coordinate(G_FlightData.lon, &column[LOGCOL_LONGITUDE], &column[LOGCOL_LON_LWR]);
    // The finite test comes first because converting a NaN or an infinity to an integer is
    // undefined in C++.
    const auto tenths = [](float v) { return std::isfinite(v) ? Low16(Nearest(v * 10.0)) : int16_t{0}; };
    column[LOGCOL_GROUND_SPD] = tenths(G_FlightData.groundSpeed);
    column[LOGCOL_TRACK_DTRUE] = tenths(G_FlightData.trueTrack);
    column[LOGCOL_TRACK_DMAG] = tenths(G_FlightData.track);
    column[LOGCOL_BARO] = Low16(G_AirData.baro);
    column[LOGCOL_AOA_WING_PSF] = aoa ? Low16(G_AirData.wingPres) : int16_t{0};
    column[LOGCOL_SPARE] = column[LOGCOL_SPARE + 1] = 0;
}

// The scales differ: 4000 and 250 are in tenths, the ground speed is in whole knots.
bool DatastoreAircraftActive() {
    return G_instValue[RPM].value > 4000 || AirDataIas() > 250 || G_FlightData.groundSpeed > 50.0f;
}

void InstallDatastoreHooks() {
    G_datastoreHooks.sampleColumns = SampleLogColumns;
    G_datastoreHooks.toDisplayUnits = [](int32_t code, int32_t value) { return ToDisplayUnits(code, value); };
    G_datastoreHooks.engineColumnOn = EngineColumnOn;
}
