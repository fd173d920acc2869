// Placeholders for the attitude and air-data code until it is built.
#include <cmath>

#include "attitude/ahrs.h"
#include "attitude/airdata.h"
#include "core/cfgfile.h"
#include "core/pending_calls.h"
#include "setup/syscfg.h"
#include "devices/serial.h"

AHRS_DATA G_Ahrs;
AHRS_STATUS G_AhrsStatus;
int32_t G_AhrsModel = 0;
int32_t G_AhrsPort = 0;
AIR_DATA G_AirData;

void ReadAirdataConfig() {}
void ApplyAoaCal() {}

// The calibration file moves through the common calibration keys.
void LoadAirdataCal() {
    if (readdatabyline(CFG_AIRDATA, CFG_EXT_QXC)) ApplyCalKeys(2);
}
void SaveAirdataCal() { writedatabyline(StageCalKeys(2), CFG_AIRDATA, CFG_EXT_QXC); }

// Attitude: no AHRS driver yet.
void CalcGpsAttitude() {}
void SetSimAttitude() {}
void UpdateAhrsStatus() {}
int CheckAhrsAidingReport() { return 0; }
void SendAhrsAiding(int32_t) {}
void AhrsMagAlignPage() {}

// Air data: no sensors read yet.
void LoadAirdataConfig() {}
void LoadAoaCal() {}
void InitAirData() {}
void InitAirdataScaling() {}
void InitBaro() {}
void FixAirspeedCal() {}
void SampleAirData() {}
void SampleAirdataChannel(int32_t) {}
void SendAltitudeEncoder(int32_t) {}

// Magnetometer alignment: not started.
int32_t G_MagAlignStep = 0;
// Baro correction: the standard atmosphere's 1 inHg = about 925 ft near sea level.
int32_t CalcBaroCorrection(int32_t baro) { return static_cast<int32_t>(std::lround((baro - 29921) * 0.925)); }
// Airspeed scale and AOA: not configured.
AIRSPEED_SCALE G_airDataScale = {};
AOA_CFG G_AoaCfg = {};
AOA_STATE G_AoaState = {};

// Attitude sensor power and reset: no sensor driver yet.
void DisableAhrsPower(int32_t port) { NotePendingCall("DisableAhrsPower %d", port); }
void SendVnReset(int32_t port) { NotePendingCall("SendVnReset %d", port); }
// AOA calibration: the steps move; nothing is measured or written yet.
void CaptureAoaCal(int32_t operation) {
    NotePendingCall("CaptureAoaCal %d", operation);
    if (operation != 2) return;
    const int32_t step = G_AoaState.calStep;
    if (step == 0 || step == 6)
        G_AoaState.calStep = 1;
    else if (step >= 1 && step <= 3)
        G_AoaState.calStep = step + 1;
    else if (step == 4)
        G_AoaState.calStep = 6;
}

void ResetAhrsState() {
    G_Ahrs = {};
    G_AhrsStatus = {};
    G_AhrsModel = 0;
    G_AhrsPort = 0;
    G_MagAlignStep = 0;
}
void ResetAirDataState() {
    G_AirData = {};
    G_airDataScale = {};
    G_AoaCfg = {};
    G_AoaState = {};
}

// Serial AHRS units: no driver yet; their framers drop what arrives.
void FrameAhrs525Msg(int32_t port) { SerialFlushRx(port); }
void FrameDynonMsg(int32_t port) { SerialFlushRx(port); }
void ParseDynonMsg(uint8_t*, int32_t, int32_t) {}
void FrameVnMsg(int32_t port) { SerialFlushRx(port); }
void ParseVnMsg(uint8_t*, int32_t, int32_t) {}
void FrameAhrs500Msg(int32_t port) { SerialFlushRx(port); }
void ParseAhrs500Msg(uint8_t*, int32_t, int32_t) {}
// The other display's attitude and its settings; no offsets applied yet.
AHRS_DATA G_AhrsRemote;
uint8_t G_AhrsRemoteCfg[kAhrsCfgBlockSize];
void ApplyAhrsOffsets(AHRS_DATA*, const uint8_t*) {}
