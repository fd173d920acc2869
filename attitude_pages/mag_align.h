// The magnetometer alignment page (page 17): the wizard of the AHRS in use.
#pragma once
#include <cstdint>

// Every frame, by AHRS kind and model: the AHRS500's alignment
// (attitude_pages/ahrs500_align.cpp), the 'UU'-packet unit's, the VectorNav's
// calibration.
void AhrsMagAlignPage();
void UuMagAlignPage();
void VnMagCalPage();

// The 'UU'-packet unit's alignment (attitude_pages/uu_magalign.cpp): the fixed
// command packets it sends, and the body lines of a step, at most three, with
// rows.
extern const uint8_t kUuLevel1[12];
extern const uint8_t kUuLevel2[12];
extern const uint8_t kUuCalStart[9];
extern const uint8_t kUuCalEnd[9];
struct UU_ALIGN_LINE {
    float y;
    const char* text;
};
int UuMagAlignLines(int32_t step, UU_ALIGN_LINE lines[3]);

// The VectorNav calibration's register-252 replies (G_vnCalHooks.measure), the
// body lines of a step, at most three, each with its row; the warning of a
// failed fit ("" when none); the page's own state as at program start
// (G_vnCalHooks.reset).
void ParseCalMeasure(int32_t port, const char* msg, int32_t length);
constexpr int kVnCalTextSize = 128;
struct VN_CAL_LINE {
    float y;
    char text[kVnCalTextSize];
};
int VnMagCalLines(int32_t step, VN_CAL_LINE lines[3]);
const char* VnMagCalMessage();
void ResetVnMagCal();
// Hands the VectorNav sentence layer's calibration replies and reset to the
// calibration page (G_vnCalHooks).
void InstallAttitudePagesHooks();
