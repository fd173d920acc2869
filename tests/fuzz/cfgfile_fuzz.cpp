// The key/value configuration files of cfg/ as the program reads and applies
// them: SYSTEM.QXD (the module roles, ports, inputs, system type), and the
// calibration files SYSTEM.QXC, AIRDATA.QXC and ENGINE.QXC. The first byte
// chooses the file; the rest is its text. The SYSTEM configuration is written
// back and read again, as the set-up pages do after a change.
#include <cstdint>
#include <cstring>

#include "attitude/ahrs_drivers.h"
#include "core/cfgfile.h"
#include "core/datastore.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "devices/navdata.h"
#include "devices/serial.h"
#include "engine/calibration.h"
#include "engine/engine.h"
#include "panel/discrete.h"
#include "attitude/syscfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The records a configuration file writes, as they were before the first
// input: every input starts from them, so that a run can be repeated.
struct Records {
    MODULE_CFG modules[MODULE_COUNT];
    SERIAL_PORT serial[kSerialPortCount];
    NAV_DATA nav;
    NET_ADDR netAddr;
    INPUT_CFG inputs[sizeof G_inputs / sizeof G_inputs[0]];
    int32_t logInterval, ahrsModel, netLinkOn;
};

void Save(Records* r) {
    std::memcpy(r->modules, G_modules, sizeof r->modules);
    std::memcpy(r->serial, G_Serial, sizeof r->serial);
    std::memcpy(&r->nav, &G_Nav, sizeof r->nav);
    std::memcpy(&r->netAddr, &G_netAddr, sizeof r->netAddr);
    std::memcpy(r->inputs, G_inputs, sizeof r->inputs);
    r->logInterval = G_logInterval;
    r->ahrsModel = G_AhrsModel;
    r->netLinkOn = G_NetLinkOn;
}

void Restore(const Records& r) {
    std::memcpy(G_modules, r.modules, sizeof r.modules);
    std::memcpy(G_Serial, r.serial, sizeof r.serial);
    std::memcpy(&G_Nav, &r.nav, sizeof r.nav);
    std::memcpy(&G_netAddr, &r.netAddr, sizeof r.netAddr);
    std::memcpy(G_inputs, r.inputs, sizeof r.inputs);
    G_logInterval = r.logInterval;
    G_AhrsModel = r.ahrsModel;
    G_NetLinkOn = r.netLinkOn;
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    std::memset(G_instLimits, 0, sizeof(INST_LIMITS) * INST_COUNT);
    std::memset(G_instCal, 0, sizeof(INST_CAL) * INST_COUNT);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::BeginInput();
    static Records initial;
    static bool saved = false;
    if (!saved) {
        Save(&initial);
        saved = true;
    }
    Restore(initial);

    fuzz::Reader in(data, size);
    const uint8_t which = in.Byte() % 4;
    size_t textLen = 0;
    const uint8_t* text = in.Rest(&textLen);
    switch (which) {
        case 0:
            fuzz::WriteFile("cfg/SYSTEM.QXD", text, textLen);
            ApplySystemConfig();
            WriteSystemCfg();
            ApplySystemConfig();
            break;
        case 1:
            fuzz::WriteFile("cfg/SYSTEM.QXC", text, textLen);
            LoadSystemCal();
            WriteSystemCal();
            LoadSystemCal();
            break;
        case 2:
            fuzz::WriteFile("cfg/AIRDATA.QXC", text, textLen);
            if (readdatabyline(CFG_AIRDATA, CFG_EXT_QXC) == 1) ApplyCalKeys(CFG_SET_AIRDATA);
            break;
        default:
            fuzz::WriteFile("cfg/ENGINE.QXC", text, textLen);
            if (readdatabyline(CFG_ENGINE, CFG_EXT_QXC) == 1) ApplyCalKeys(CFG_SET_ENGINE);
            break;
    }
    return 0;
}
