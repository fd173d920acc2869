// The VP-X firmware load: one step of the state machine per set-up pass, from
// the file check through the boot loader's commands to the restart. A failed
// step posts its reason, logs it and waits for RETRY or RETURN.
#include <cstring>

#include "core/files.h"
#include "core/syslog.h"
#include "devices/serial.h"
#include "ui/messages.h"
#include "vpx/vpx_link.h"
#include "vpx/vpx_loader.h"

namespace {

constexpr uint32_t kFailShown = 163840;  // 5 s

// Set once an erase went out, cleared when the whole image verified: while it
// is set the flash may hold no image, and the controller must not leave its
// boot loader.
bool g_flashUnverified = false;

int32_t Fail(int32_t state, const char* logLine, const char* reason) {
    G_Vpx.loadState = state;
    SysLog("%s", logLine);
    ShowMessage(2, 320, 240, kFailShown, "VP-X SOFTWARE LOAD FAILED");
    ShowMessage(2, 320, 258, kFailShown, "%s", reason);
    return state;
}

struct Failure {
    int32_t state;
    const char* logLine;
    const char* reason;
};

// Waits for the answer: accepted gives next, refused the failure.
int32_t Await(int32_t next, const Failure& f) {
    if (!VPX_BootAnswerReady()) return G_Vpx.loadState;
    if (VPX_BootCheckAnswer()) return G_Vpx.loadState = next;
    return Fail(f.state, f.logLine, f.reason);
}

bool LocalPort() { return G_vpxPort >= 0 && G_vpxPort < kSerialUartCount && G_vpxPort != kVpxRemotePort; }

constexpr Failure kNoStart = {6, "ERROR: VPX SERIAL CONFIG -> FAILED, No Response\n", "SERIAL CONFIG TIMEOUT"};
constexpr Failure kNoQuery = {9, "ERROR: VPX QUERY PORT -> FAILED, No Response\n", "QUERY PORT TIMEOUT"};
constexpr Failure kNoSignature = {12, "ERROR: VPX SIGNATURE -> FAILED, No Response\n", "SIGNATURE TIMEOUT"};
constexpr Failure kNoErase = {15, "ERROR: VPX FLASH ERASE -> FAILED, No Response\n", "FLASH ERASE TIMEOUT"};
constexpr Failure kNoWrite = {18, "ERROR: VPX FLASH WRITE WAIT -> FAILED\n", "FLASH WRITE TIMEOUT"};
constexpr Failure kNoExit = {24, "ERROR: VPX EXIT -> FAILED, No Response\n", "BOOTLOADER EXIT TIMEOUT"};

}  // namespace

bool VpxFlashUnverified() { return g_flashUnverified; }

int32_t VpxVerifyStart(const VPX_IMAGE& image) { return image.minAddr & ~1; }

int32_t VPX_LoadStep() {
    VPX_STATE& v = G_Vpx;
    switch (v.loadState) {
    case 0:
        // A new attempt: nothing awaited, no faults counted yet.
        v.bootAwait = kVpxAwaitNone;
        v.bootExpect = 0;
        v.bootRxCount = 0;
        v.verifyErrors = 0;
        if (FileExists(v.hexPath)) return v.loadState = 2;
        return Fail(1, "ERROR: VPX START -> FAILED, File Not Found\n", "FILE NOT FOUND");
    case 2:
        if (VPX_LoadHexFile(v.hexPath, &v.image)) return v.loadState = 4;
        return Fail(3, "ERROR: VPX CHECKFILE -> FAILED, Hex File Error\n", "FILE READ/SIZE ERROR");
    case 4:
        // Never switched without the value its boot loader requires.
        if (!VPX_BootUnlockSet())
            return Fail(6, "ERROR: VPX SERIAL CONFIG -> FAILED, no boot-loader unlock value (SYSTEM.BOOT_UNLOCK)\n",
                        "NO BOOTLOADER UNLOCK VALUE");
        if (LocalPort() && G_Serial[G_vpxPort].baud == 1) VPX_EnterBootLoader();
        VPX_BootSendStart();
        return v.loadState = 5;
    case 5: return Await(7, kNoStart);
    case 7:
        VPX_BootSendQuery();
        return v.loadState = 8;
    case 8: return Await(10, kNoQuery);
    case 10:
        VPX_BootSendSignature();
        return v.loadState = 11;
    case 11: return Await(13, kNoSignature);
    case 13:
        g_flashUnverified = true;
        VPX_BootSendErase();
        return v.loadState = 14;
    case 14:
        if (Await(16, kNoErase) == 16) SysLog("INFO: VPX Writing %d bytes to FLASH\n", static_cast<int>(v.image.maxAddr));
        return v.loadState;
    case 16:
        if (v.image.curAddr <= v.image.maxAddr) {
            VPX_BootSendProgram();
            return v.loadState = 17;
        }
        SysLog("INFO: VPX Verifying %d bytes from FLASH\n", static_cast<int>(v.image.maxAddr));
        std::memcpy(&v.readback, &v.image, sizeof v.readback);
        // A word address cannot name an odd byte: the verify starts at the
        // even address below the lowest one.
        v.readback.curAddr = VpxVerifyStart(v.image);
        return v.loadState = 19;
    case 17: return Await(16, kNoWrite);
    case 19:
        if (v.readback.curAddr <= v.readback.maxAddr) {
            VPX_BootSendRead();
            return v.loadState = 20;
        }
        g_flashUnverified = false;
        return v.loadState = 22;
    case 20:
        if (!VPX_BootAnswerReady()) return v.loadState;
        if (VPX_BootCheckAnswer()) return v.loadState = 19;
        v.loadState = 21;
        SysLog("ERROR: VPX FLASH READ -> FAILED, Read != Write @ Byte %d of %d\n", static_cast<int>(v.readback.curAddr),
               static_cast<int>(v.readback.maxAddr));
        ShowMessage(2, 320, 240, kFailShown, "VP-X SOFTWARE LOAD FAILED");
        ShowMessage(2, 320, 258, kFailShown, "FLASH READ TIMEOUT");
        return v.loadState;
    case 22:
        VPX_BootSendExit();
        return v.loadState = 23;
    case 23: return Await(25, kNoExit);
    case 25:
        SysLog("INFO: VPX Software Load Complete\n");
        return v.loadState = 26;
    default: return v.loadState;
    }
}

void ResetVpxLoaderFlash() { g_flashUnverified = false; }
