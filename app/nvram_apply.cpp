// ReadNVClock: the stored options of the settings record copied into their
// run-time state at start, with the repairs of the bugs and selections.
#include <initializer_list>

#include "attitude/airdata_sampling.h"
#include "app/nvram_apply.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "devices/navdata.h"
#include "map/map_view_writers.h"
#include "ui/knobs.h"
#include "weather/wxstate.h"

namespace {

int32_t Bit(uint8_t byte, int n) { return (byte >> n) & 1; }

const char* WeatherDeviceName(int32_t device) {
    if (device == 2) return "FIS-B";
    if (device == 1) return "XMWX";
    return "OFFLINE";
}

bool BadKnobFunction(int nibble) { return nibble == 0 || nibble > 9; }

}  // namespace

void ReadNVClock() {
    NVRAM_RECORD& nv = G_NVRam;

    // Selections held in bit fields are checked before they are used: a value
    // outside its list is replaced in the record as well.
    if (((nv.mapOpts >> 6) & 3) > 2) {
        nv.mapOpts &= 0x3F;
        SysLog("WARNING: ReadNVClock: Units out-of-range\n");
    }
    G_mapPvt = Bit(nv.mapOpts, 2);
    G_knobSelectMode = Bit(nv.mapOpts, 3);
    G_mapInts = Bit(nv.mapOpts, 4);
    G_navUnits = (nv.mapOpts >> 6) & 3;

    // Bits 0, 1, 4, 5, 6 of the navigation flags; bits 2-3 cleared; the two-bit
    // field of the second flag byte says whether a heading or altitude bug is on.
    uint16_t flags = G_Nav.flags;
    flags = static_cast<uint16_t>((flags & ~0x7Fu) | (nv.navFlags & 0x73u));
    flags = static_cast<uint16_t>(flags & ~0x0C00u);
    if (nv.navFlags & 0x30) flags |= 0x0400;
    G_Nav.flags = flags;

    MapZoom = nv.mapView & 0x0F;
    MapSetZoom();

    G_mapNxrd = Bit(nv.mapView, 6);
    G_Wx.windsLevel = nv.wxOpts & 0x0F;
    G_mapLght = Bit(nv.wxOpts, 4);
    G_mapWnds = Bit(nv.wxOpts, 5);
    G_mapWeatherDevice = ((nv.wxOpts >> 6) & 3) | ((nv.wxOpts2 & 1) << 2);
    if (G_mapWeatherDevice > 2) {  // 0 OFFLINE, 1 XM, 2 FIS-B
        G_mapWeatherDevice = 0;
        nv.wxOpts &= 0x3F;
        nv.wxOpts2 &= static_cast<uint8_t>(~1u);
        SysLog("WARNING: ReadNVClock: Weather source out-of-range\n");
    }
    SysLog("DEBUG: G_mapWeatherDevice: %s\n", WeatherDeviceName(G_mapWeatherDevice));

    G_mapAir = Bit(nv.mapView, 7);
    G_mapEngine = Bit(nv.navSel, 0);

    // Source 3 (the internal flight plan) is never kept as a selection; a
    // source beyond the five (0..4, 4 none) becomes none.
    for (int shift : {1, 4}) {
        const int sel = (nv.navSel >> shift) & 7;
        if (sel == 3) nv.navSel &= static_cast<uint8_t>(~(7u << shift));
        if (sel > 4) {
            nv.navSel = static_cast<uint8_t>((nv.navSel & ~(7u << shift)) | (4u << shift));
            SysLog("WARNING: ReadNVClock: %s out-of-range\n", shift == 1 ? "crsSel" : "brgSel");
        }
    }
    G_Nav.crsSel = (nv.navSel >> 1) & 7;
    G_Nav.brgSel = (nv.navSel >> 4) & 7;
    if (nv.mapSrc == 3 || nv.mapSrc > 4) nv.mapSrc = 0;
    if (nv.mapGps == 3 || nv.mapGps > 4) nv.mapGps = 0;
    G_Nav.mapSrc = nv.mapSrc;
    G_Nav.mapGps = nv.mapGps;

    if (nv.baro < 27500 || nv.baro > 31500) {
        SysLog("ReadNV: Baro:%d in inHg out-of-range\n", static_cast<int>(nv.baro));
        nv.baro = 29921;
    }
    G_AirData.baro = nv.baro;

    G_Nav.hdgBug = nv.hdgBug;
    G_Nav.altBug = nv.altBug;
    G_Nav.spdBug = nv.spdBug;
    G_Nav.minsBug = nv.minsBug;

    if (BadKnobFunction(nv.knobFuncs & 0x0F)) {
        nv.knobFuncs = 0x01;
        WriteNVRam(1);
    }
    if (BadKnobFunction(nv.knobFuncs >> 4)) {
        nv.knobFuncs &= 0x0F;
        WriteNVRam(1);
    }
    if (nv.systemType <= 1) {  // single-knob panels
        G_knobLeft.function = 0;
        G_knobLeft.savedFunction = 0;
    }
    SysLog("INFO: CDI Select crsSel:%d, brgSel:%d\n", static_cast<int>(G_Nav.crsSel),
           static_cast<int>(G_Nav.brgSel));

    // The run-time bugs are repaired; the record keeps its values until the next save.
    if (G_Nav.hdgBug >= 360 || G_Nav.hdgBug < 0) {
        G_Nav.hdgBug = 0;
        SysLog("WARNING: ReadNVClock: HdgBug out-of-range\n");
    }
    if (G_Nav.altBug % 10 != 0) {
        G_Nav.altBug = G_Nav.altBug / 10 * 10;  // towards zero
        SysLog("WARNING: ReadNVClock: AltBug != MOD(10)\n");
    }
    if (G_Nav.altBug < -1000 || G_Nav.altBug > 25000) {
        G_Nav.altBug = 0;
        SysLog("WARNING: ReadNVClock: AltBug out-of-range\n");
    }
    if (G_Nav.spdBug < 0 || G_Nav.spdBug > 500) {
        G_Nav.spdBug = 0;
        SysLog("WARNING: ReadNVClock: SpdBug out-of-range\n");
    }
}
