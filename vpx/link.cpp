// The VP-X link: start, the endless query cycle, the link watch and the
// repeat of held jogs.
#include <cstring>

#include "core/clock.h"
#include "core/netlink.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "panel/buttons.h"
#include "vpx/vpx_link.h"
#include "vpx/vpx_internal.h"
#include "vpx/vpx_loader.h"

namespace {

// Ticks run at 32768 a second, so 16384 is half a second and 6554 is 0.2 s rounded up.
constexpr uint32_t kQueryTicks = 16384;     // 0.5 s between start-up queries
constexpr uint32_t kOfflineTicks = 163840;  // 5 s without a good frame
constexpr uint32_t kJogRepeatTicks = 6554;  // 0.2 s
// Steps 0 to 30 ask about one output each, 31 about the system, 32 about the wig-wag, and 33
// repeats the start-up query. A step added to VPX_StartupStep needs this count raised, or the wrap
// comes before it.
constexpr int32_t kCycleSteps = 34;

uint32_t g_queryTick = 0;  // last start-up query; outlives VPX_Init

int32_t Installed() { return G_modules[MOD_VPX].hwMode; }

// The key that holds a jog in its direction; -1 for no such direction.
int32_t HoldKey(const VPX_JOG& jog, int32_t k0, int32_t k1) {
    if (jog.direction == 0) return k0;
    if (jog.direction == 1) return k1;
    return -1;
}

// Drops the jog once neither its key nor, with byPush set, the knob push is down; until then it
// resends. sendTick is only read here, so the pace depends on the sender renewing it.
void RepeatJog(VPX_JOG& jog, int32_t key, uint32_t now, void (*send)(int32_t), int32_t device) {
    if (jog.active == 0) return;
    const bool keyHeld = key >= 0 && G_buttonState[key].pressed != 0;
    const bool pushHeld = jog.byPush != 0 && G_buttonState[kKeyKnob0Push].pressed != 0;
    if (!keyHeld && !pushHeld) {
        jog.active = 0;
        jog.byPush = 0;
        return;
    }
    if (TicksSince(now, jog.sendTick) > kJogRepeatTicks) send(device);
}

}  // namespace

// Blocks until startupDone is set. While hwVersion is 0 that takes one start-up query sent, not an
// answer, so a silent controller does not hold up the start.
void VPX_Init() {
    // The time of the last good frame is the link watch's, not the
    // controller's: kept, so that a restart does not read as silence.
    const uint32_t lastRx = G_Vpx.lastRxTick;
    std::memset(&G_Vpx, 0, sizeof G_Vpx);
    G_Vpx.lastRxTick = lastRx;
    VPX_LoadCfgFile();
    if (Installed() == 0) return;
    G_Vpx.startupDone = 0;
    while (G_Vpx.startupDone == 0) {
        VPX_StartupStep();
        BlockingDelay(32);
    }
}

void VPX_NextStartupStep() {
    G_Vpx.startupStep = (G_Vpx.startupStep + 1) % kCycleSteps;
    if (G_Vpx.startupStep == 0) G_Vpx.startupDone = 1;
}

// With hwMode above 1 an output takes three calls, sub-steps 0, 1 and 2, and the step moves on at
// the wrap to 0: 31 * 3 + 3 = 96 calls a cycle. With hwMode 1 the sub-step stays 0 and a cycle is
// 34 calls.
void VPX_NextStartupSubStep() {
    if (Installed() > 1) G_Vpx.startupSubStep = (G_Vpx.startupSubStep + 1) % 3;
    if (G_Vpx.startupSubStep == 0) VPX_NextStartupStep();
}

void VPX_ResetStartupStep() { G_Vpx.startupStep = 0; }
void VPX_ResetStartupSubStep() { G_Vpx.startupSubStep = 0; }

void VPX_StartupStep() {
    if (G_Vpx.hwVersion == 0) {
        const uint32_t now = GetNowTicks();
        if (TicksSince(now, g_queryTick) > kQueryTicks) {
            g_queryTick = now;
            VPX_SendStartupQuery();
            G_Vpx.startupDone = 1;
        }
        return;
    }
    const int32_t step = G_Vpx.startupStep;
    if (step >= 0 && step <= 30) {
        switch (G_Vpx.startupSubStep) {
        case 1: VPX_SendPinQuery(step); break;
        case 2: VPX_SendEnableQuery(step); break;
        default: VPX_SendSpecQuery(step); break;
        }
        VPX_NextStartupSubStep();
    } else if (step == 31) {
        VPX_SendSpecQuery(kVpxDevSystem);
        VPX_NextStartupStep();
    } else if (step == 32) {
        VPX_SendSpecQuery(kVpxDevWigwag);
        VPX_NextStartupStep();
    } else if (step == 33) {
        VPX_SendStartupQuery();
        VPX_NextStartupStep();
    } else {
        G_Vpx.startupStep = 0;
    }
}

void VPX_MonitorLink() {
    if (G_Vpx.bootMode != 0) return;
    const uint32_t age = TicksSince(GetNowTicks(), G_Vpx.lastRxTick);
    if (G_Vpx.online != 0) {
        if (age > kOfflineTicks) {
            SysLog("WARNING: VPX OFFLINE @%s\n", GetTimeString(4));
            G_Vpx.online = 0;
            // Going online needs a nonzero total current, so clearing it keeps the link offline
            // until a new status frame brings one.
            G_Vpx.status.totalCurrent = 0;
        }
    } else if (G_Vpx.status.totalCurrent != 0 && age < kOfflineTicks) {
        VPX_Init();
        // Set after VPX_Init, which zeroes this flag with the rest of G_Vpx.
        G_Vpx.online = 1;
        SysLog("INFO: VPX ONLINE @%s\n", GetTimeString(4));
    }
}

void VPX_RepeatJogs() {
    if (G_Vpx.bootMode != 0) return;
    const uint32_t now = GetNowTicks();
    // Keys 10 and 11 serve both flaps and pitch, in opposite order: direction 0 is key 11 for
    // flaps but key 10 for pitch. The active flag of each jog decides which one a held key
    // repeats.
    RepeatJog(G_Vpx.flapJog, HoldKey(G_Vpx.flapJog, 11, 10), now, [](int32_t) { VPX_SendFlapJog(); }, 0);
    RepeatJog(G_Vpx.rollJog, HoldKey(G_Vpx.rollJog, 8, 9), now, VPX_SendTrimJog, kVpxRollSlot);
    RepeatJog(G_Vpx.pitchJog, HoldKey(G_Vpx.pitchJog, 10, 11), now, VPX_SendTrimJog, kVpxPitchSlot);
}

void ResetVpxLinkState() { g_queryTick = 0; }

void ResetVpxState() {
    // Unlike VPX_Init, this clears lastRxTick too.
    std::memset(&G_Vpx, 0, sizeof G_Vpx);
    G_vpxSelDevice = 0;
    G_vpxEditDevice = 0;
    G_vpxPort = kVpxRemotePort;
    ResetVpxFrameState();
    ResetVpxRxState();
    ResetVpxLinkState();
    ResetVpxRelayState();
    ResetVpxCfgState();
    ResetVpxLoaderFlash();
    VPX_SetBootUnlock(false, 0);
}
