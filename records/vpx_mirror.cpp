// The mirror of the VP-X controller and its small lookups.
#include "records/vpx_mirror.h"

VPX_STATE G_Vpx;
uint8_t (&G_vpxMsg)[kVpxFrameSize] = G_Vpx.msg;
int32_t G_vpxPort = kVpxRemotePort;
int32_t G_vpxSelDevice = 0;
int32_t G_vpxEditDevice = 0;

const char* VPX_DeviceName(int32_t k) {
    if (k < 0 || k >= kVpxDevices) return "";
    return G_Vpx.dev[k].name;
}

int VPX_CircuitStatus(int32_t device, const char** label) {
    if (device < 0 || device >= kVpxOutputs) {
        if (label != nullptr) *label = "";
        return 0;
    }
    if (label != nullptr) *label = G_Vpx.dev[device].name;
    return G_Vpx.dev[device].statusCode;
}

int VPX_TrimFlapPosition(int32_t channel, int32_t* position) {
    uint8_t flags = 0;
    int byte = 0;
    switch (channel) {
    case kVpxChannelPitchTrim: flags = G_Vpx.pitchCfg.flags; byte = kVpxMotorPitch; break;
    case kVpxChannelRollTrim: flags = G_Vpx.rollCfg.flags; byte = kVpxMotorRoll; break;
    case kVpxChannelFlap: flags = G_Vpx.flapCfg.flags; byte = kVpxMotorFlap; break;
    default: return 0;
    }
    if ((flags & kVpxCfgEnable) == 0) return 0;
    if (position != nullptr) *position = G_Vpx.motorState[byte];
    return 1;
}
