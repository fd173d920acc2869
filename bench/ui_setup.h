// The start of the UI benchmarks: graphics, the toolkit's hooks, tick clock,
// factory settings with the given panel model, and the engine, AHRS and
// air-data modules installed.
// Once per benchmark program.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/netlink.h"
#include "core/nvram.h"
#include "core/tick.h"
#include "grl2/grl2.h"
#include "app/hook_list.h"
#include "ui/screen.h"

inline void BenchUiUp(uint8_t systemType) {
    static bool up = false;
    if (up) return;
    GRL2_Init();
    InitPalette();
    InstallLinkedHooks();
    InitNowTimer();
    std::memset(&G_NVRam, 0, sizeof G_NVRam);
    SetNVRamDefaults();
    G_NVRam.systemType = systemType;
    ApplySystemType();
    for (int m : {MOD_ENG, MOD_AHRS, MOD_AIR}) G_modules[m].hwMode = INTERNAL;
    CalcAvailScreens();
    up = true;
}
