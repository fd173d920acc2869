// Placeholders for the parts of the core that are not built yet.
#include <cstdint>

#include "core/datastore.h"
#include "core/files.h"
#include "core/recorder.h"
#include "core/threads.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/pending_calls.h"


// Flight-data store: the logging interval only; a record every 5 s until the
// SYSTEM configuration says otherwise (0 there is logging off).
int32_t G_logInterval = 5;

// Flight-data store: no store, the LOGCFGSD settings taken as read.
DATASTORE_STATE G_datastore = {};
void ResetDatastoreState() {
    G_datastore = {};
    G_logInterval = 0;
}
void InitDatastore() {}
int ReadLogCfgSD() { return 1; }
void WriteLogCfgSD() {}
void WriteDatastoreRec() {}
void DatastoreToSDStep(int32_t) {}

// Flight recorder: nothing recorded or played back.
void NetPlaybackStep(int32_t) {}
void WriteRecorderIndex() {}
void RecorderClosePlayback() {}


// Flight recorder: playback at normal speed.
int32_t G_playbackSpeed = 0;
void ResetRecorderState() { G_playbackSpeed = 0; }
// Flight recorder: the record key only switches the mode (nothing recorded yet).
void ToggleRecordMode() {
    NotePendingCall("ToggleRecordMode");
    const uint8_t mode = G_NVRam.systemMode;
    if (mode == SYSMODE_NORMAL) G_NVRam.systemMode = SYSMODE_RECORD;
    if (mode == SYSMODE_RECORD) G_NVRam.systemMode = SYSMODE_NORMAL;
}

// Great-circle helpers on a sphere of 3437.746770784939 NM per radian, until
// the geodesy library is built.
#include <cmath>

#include "core/geodesy.h"

namespace {
double UnitsToRad(int32_t v) { return static_cast<double>(static_cast<float>(v) * 3.814697265625e-06f) * 0.017453292519943295; }
bool GeoValid(const GEO_POS& p) { return p.lat != 0 && p.lon != 0 && p.lat < 23592960 && p.lon < 47185920; }
double CentralAngle(const GEO_POS& a, const GEO_POS& b) {
    const double pa = UnitsToRad(a.lat), pb = UnitsToRad(b.lat);
    const double c = std::sin(pa) * std::sin(pb) + std::cos(pa) * std::cos(pb) * std::cos(UnitsToRad(b.lon) - UnitsToRad(a.lon));
    return std::acos(c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c);
}
double BearingRad(const GEO_POS& a, const GEO_POS& b) {
    if (&a == &b) return 0.0;
    const double pa = UnitsToRad(a.lat), pb = UnitsToRad(b.lat), dl = UnitsToRad(b.lon) - UnitsToRad(a.lon);
    const double y = std::cos(pb) * std::sin(dl);
    const double x = std::cos(pa) * std::sin(pb) - std::sin(pa) * std::cos(pb) * std::cos(dl);
    return std::fmod(std::atan2(y, x), 6.283185307179586);
}
int32_t RoundAway(double v) { return static_cast<int32_t>(v >= 0 ? v + 0.5 : v - 0.5); }
double Asin(double v) { return std::asin(v > 1.0 ? 1.0 : v < -1.0 ? -1.0 : v); }
}  // namespace

double CalcDistanceNm(const GEO_POS& a, const GEO_POS& b) {
    if (!GeoValid(a) || !GeoValid(b)) return -1.0;
    return std::fabs(CentralAngle(a, b) * 3437.746770784939);
}

int32_t CalcTimeToGo(const GEO_POS& a, const GEO_POS& b, int32_t speedTenths) {
    const float d = static_cast<float>(CalcDistanceNm(a, b));
    if (speedTenths <= 50 || !(d > 0.0f)) return -1;
    return RoundAway(static_cast<double>(d * 36000.0f / static_cast<float>(speedTenths)));
}

float CalcBearingDeg(const GEO_POS& a, const GEO_POS& b) {
    return static_cast<float>(std::fmod(360.0 + BearingRad(a, b) * 57.29577951308232, 360.0));
}

int32_t CalcCrossTrack(const GEO_POS& start, const GEO_POS& end, const GEO_POS& pos) {
    const double d = CentralAngle(start, pos);
    const double x = Asin(std::sin(BearingRad(start, end) - BearingRad(start, pos)) * std::sin(d));
    return RoundAway(static_cast<double>(static_cast<float>(x * 3437.746770784939)) * 100.0);
}

const GEO_POS* CalcDestinationRad(double d, double theta, const GEO_POS& start) {
    static GEO_POS result;
    const double p1 = UnitsToRad(start.lat), w1 = -UnitsToRad(start.lon);
    const double p2 = Asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(theta));
    double w2 = w1;
    if (std::cos(p2) != 0.0)
        w2 = std::fmod(w1 + M_PI - Asin(std::sin(theta) * std::sin(d) / std::cos(p2)), 6.28318023681640625) - M_PI;
    result.lat = static_cast<int32_t>(p2 * 15019744.824677452);
    result.lon = static_cast<int32_t>(w2 * -15019744.824677452);
    return &result;
}

const GEO_POS* CalcDestination(int32_t distHundredthsNm, int32_t bearingTenths, const GEO_POS& start) {
    return CalcDestinationRad(distHundredthsNm * 2.908882086657216e-06, bearingTenths * 0.0017453292519943296, start);
}
