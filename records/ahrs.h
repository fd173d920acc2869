// The attitude record (G_Ahrs: the AHRS unit's, the other display's or a
// demonstration mode's attitude) and the AHRS evaluation's status record
// (G_AhrsStatus). The attitude drivers and the display link write them
// (attitude/); the navigation sources, serial outputs, power supervisor and
// pages read them.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// 66 bytes, also the payload of display-link item 2. Readers treat the record
// as valid while validCount is above 0.
struct AHRS_DATA {
    int32_t kind;        // source: 0 AHRS500, 2 'UU'-packet AHRS or GPS substitute, 5 VectorNav
    int32_t roll;        // tenths of a degree, right wing down positive
    int32_t pitch;       // hundredths of a degree, nose up positive
    int32_t heading;     // tenths of a degree, 0..3599
    int32_t reserved;
    int32_t rollRate;    // tenths of a degree per second
    int32_t pitchRate;
    int32_t yawRate;
    int32_t accX;        // thousandths of g
    int32_t accY;
    int32_t accZ;
    int32_t prevStatus;  // status word of the previous message
    int32_t status;      // AHRS_BIT_... below
    int32_t slip;        // thousandths of g
    int32_t loadFactor;  // hundredths of g
    int32_t validCount;  // 40 from each message, lowered by the status evaluation
    uint16_t alignProgress;  // seconds counted while the attitude is indeterminate
};
#pragma pack(pop)
static_assert(sizeof(AHRS_DATA) == 66, "AHRS_DATA is 66 bytes");
static_assert(offsetof(AHRS_DATA, roll) == 4 && offsetof(AHRS_DATA, heading) == 12 &&
              offsetof(AHRS_DATA, rollRate) == 20 && offsetof(AHRS_DATA, accX) == 32 &&
              offsetof(AHRS_DATA, prevStatus) == 44 && offsetof(AHRS_DATA, status) == 48 &&
              offsetof(AHRS_DATA, slip) == 52 && offsetof(AHRS_DATA, loadFactor) == 56 &&
              offsetof(AHRS_DATA, validCount) == 60 && offsetof(AHRS_DATA, alignProgress) == 64);

// Status word bits the evaluation acts on.
constexpr int32_t AHRS_BIT_HARD_FAILURE = 1 << 0;
constexpr int32_t AHRS_BIT_COMM_ERROR = 1 << 4;
constexpr int32_t AHRS_BIT_AIDING_DISABLED = 1 << 7;
constexpr int32_t AHRS_BIT_ALGORITHM = 1 << 10;  // attitude not yet determined
constexpr int32_t AHRS_BIT_MAG_ALIGN = 7 << 12;  // bits 12..14: magnetometer alignment required
constexpr int32_t AHRS_BIT_MAG_ERROR = 1 << 15;
constexpr int32_t kAhrsValidCount = 40;

struct AHRS_STATUS {
    int32_t aidingOn;
    uint8_t annunciation;  // AHRS_ANN_...
    int32_t annColor;      // 2 red, 22 orange, 31 white
    uint8_t magAnn;        // 0 none, 1 "MAGNETOMETER ALIGN", 2 "MAGNETOMETER ERROR"
    int32_t hdgColor;      // 2 heading invalid, 31 valid
    int32_t xcheckOn;      // 1 once a record of the other display arrived
    int32_t powerOff;      // 1 while DisableAhrsPower holds the power off
    uint32_t powerOffTime;
    int32_t vnAidState;
};

enum : uint8_t {
    AHRS_ANN_NONE = 0,
    AHRS_ANN_OFFLINE = 1,
    AHRS_ANN_HARD_FAILURE = 2,
    AHRS_ANN_INDETERMINATE = 3,
    AHRS_ANN_MISMATCH = 4,
    AHRS_ANN_MAG_FAILURE = 5,
    AHRS_ANN_MISMATCH_LONG = 6,
    AHRS_ANN_REMOTE_FAILURE = 7,
    AHRS_ANN_REMOTE_FAILURE_LONG = 8,
    AHRS_ANN_HEADING_MISMATCH = 9,
    AHRS_ANN_COMM_ERROR = 10,
};

extern AHRS_DATA G_Ahrs;
extern AHRS_STATUS G_AhrsStatus;
