// The VP-X boot loader's protocol, on the controller's port at 115200 bps
// after the switch (0x10/2):
//
//   display -> boot loader: 69 96 letter w 00, then w 16-bit words
//   boot loader -> display: raw answer bytes, no framing
//
// letter  payload                                   answer
//   '!'   03 00, then the 4-byte unlock value       "!!!"
//   'Q'                                             "VP_AVRBOOT..."
//   'S'                                             01 98 1E (lowest byte first)
//   'E'                                             'e' (erase, up to 5 s)
//   'P'   word address, n bytes (+ FF when odd)     'p'
//   'R'   word address, n (16 bits)                 the n bytes
//   'X'                                             anything or nothing
//   'V'                                             at least one byte
// Numbers little-endian; a word address is the byte address / 2.
#include <cstring>

#include "core/syslog.h"
#include "core/tick.h"
#include "devices/serial.h"
#include "vpx/vpx_link.h"

namespace {

constexpr int32_t kShortWait = 32768;   // 1 s
constexpr int32_t kLongWait = 163840;   // 5 s: erase, write and read
constexpr uint32_t kAfterWrite = 3277;  // 0.1 s
constexpr uint32_t kAroundRead = 328;   // 10 ms before and after a read
constexpr int32_t kVerifyFaults = 20;   // failed or mismatching reads tolerated
constexpr uint8_t kSignature[3] = {0x01, 0x98, 0x1E};
constexpr char kLoaderId[] = "VP_AVRBOOT";

bool g_unlockSet = false;
uint32_t g_unlockValue = 0;

bool LocalPort() { return G_vpxPort >= 0 && G_vpxPort < kSerialUartCount && G_vpxPort != kVpxRemotePort; }

void PutLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// The word address of a byte address the image holds.
uint32_t WordAddress(int32_t byteAddress) { return (static_cast<uint32_t>(byteAddress) / 2) & 0xFFFF; }

// Builds the frame (payload already in bootFrame.payload) and sends it, then
// records the answer awaited. Through the other display nothing is sent and
// nothing is awaited.
void Send(uint8_t letter, int32_t words, int32_t await, int32_t timeout, int32_t expect, bool read) {
    VPX_BOOT_FRAME& f = G_Vpx.bootFrame;
    f.sync[0] = kVpxBootSync0;
    f.sync[1] = kVpxBootSync1;
    f.command = letter;
    f.words = static_cast<uint8_t>(words);
    f.zero = 0;
    if (!LocalPort()) return;
    SerialFlushRx(G_vpxPort);
    // The answer belongs to this command only.
    G_Vpx.bootRxCount = 0;
    G_Vpx.bootRx[0] = 0;
    if (read) BlockingDelay(kAroundRead);
    SerialWrite(G_vpxPort, reinterpret_cast<const uint8_t*>(&f), kVpxBootHeaderSize + 2 * words);
    BlockingDelay(read ? kAroundRead : kAfterWrite);
    G_Vpx.bootAwait = await;
    G_Vpx.bootSendTick = GetNowTicks();
    G_Vpx.bootTimeout = timeout;
    G_Vpx.bootExpect = expect;
}

// Bytes of image still to go from its curAddr, at most limit.
int32_t ChunkLeft(const VPX_IMAGE& image, int32_t limit) {
    const int32_t left = image.maxAddr - image.curAddr + 1;
    return left < limit ? left : limit;
}

// Counts one fault of the verify: true while the count was at most 19 before.
bool CountVerifyFault() { return G_Vpx.verifyErrors++ < kVerifyFaults; }

int CheckRead() {
    VPX_IMAGE& rb = G_Vpx.readback;
    const int32_t n = ChunkLeft(rb, rb.chunk);
    if (n <= 0 || G_Vpx.bootRxCount < n || rb.curAddr < 0 || rb.curAddr + n > kVpxImageSize)
        return CountVerifyFault() ? 1 : 0;
    std::memcpy(rb.data + rb.curAddr, G_Vpx.bootRx, static_cast<size_t>(n));
    bool differed = false, retry = false;
    for (int32_t i = 0; i < n; ++i) {
        if (rb.data[rb.curAddr + i] == G_Vpx.image.data[rb.curAddr + i]) continue;
        differed = true;
        if (CountVerifyFault()) retry = true;
    }
    if (differed) return retry ? 1 : 0;
    rb.curAddr += n;
    return 1;
}

}  // namespace

bool VPX_BootUnlockSet() { return g_unlockSet; }
uint32_t VPX_BootUnlockValue() { return g_unlockValue; }
void VPX_SetBootUnlock(bool set, uint32_t value) {
    g_unlockSet = set;
    g_unlockValue = set ? value : 0;
}

void VPX_BootSendStart() {
    uint8_t* p = G_Vpx.bootFrame.payload;
    PutLe16(p, 3);
    const uint32_t v = g_unlockValue;
    for (int i = 0; i < 4; ++i) p[2 + i] = static_cast<uint8_t>(v >> (8 * i));
    Send('!', 3, kVpxAwaitStart, kShortWait, 3, false);
}

void VPX_BootSendQuery() { Send('Q', 0, kVpxAwaitQuery, kShortWait, 10, false); }
void VPX_BootSendSignature() { Send('S', 0, kVpxAwaitSignature, kShortWait, 3, false); }
void VPX_BootSendErase() { Send('E', 0, kVpxAwaitErase, kLongWait, 1, false); }
void VPX_BootSendExit() { Send('X', 0, kVpxAwaitExit, kShortWait, 1, false); }
void VPX_BootSendV() { Send('V', 0, kVpxAwaitV, kShortWait, 2, false); }

void VPX_BootSendProgram() {
    VPX_IMAGE& im = G_Vpx.image;
    int32_t n = ChunkLeft(im, kVpxWriteChunk);
    if (n < 0) n = 0;
    if (im.curAddr < 0 || im.curAddr + n > kVpxImageSize) n = 0;
    im.chunk = n;
    uint8_t* p = G_Vpx.bootFrame.payload;
    PutLe16(p, WordAddress(im.curAddr));
    if (n > 0) std::memcpy(p + 2, im.data + im.curAddr, static_cast<size_t>(n));
    if (n % 2 != 0) p[2 + n] = 0xFF;
    Send('P', 1 + (n + 1) / 2, kVpxAwaitProgram, kLongWait, 1, false);
}

void VPX_BootSendRead() {
    VPX_IMAGE& rb = G_Vpx.readback;
    int32_t n = ChunkLeft(rb, kVpxReadChunk);
    if (n < 0) n = 0;
    rb.chunk = n;
    uint8_t* p = G_Vpx.bootFrame.payload;
    PutLe16(p, WordAddress(rb.curAddr));
    PutLe16(p + 2, static_cast<uint32_t>(n));
    Send('R', 2, kVpxAwaitRead, kLongWait, n, true);
}

int VPX_BootAnswerReady() {
    if (G_Vpx.bootRxCount >= G_Vpx.bootExpect) return 1;
    const uint32_t waited = TicksSince(GetNowTicks(), G_Vpx.bootSendTick);
    return G_Vpx.bootTimeout < 0 || waited > static_cast<uint32_t>(G_Vpx.bootTimeout) ? 1 : 0;
}

int VPX_BootCheckAnswer() {
    int32_t count = G_Vpx.bootRxCount;
    if (count < 0) count = 0;
    if (count > kVpxBootRxSize - 1) count = kVpxBootRxSize - 1;
    G_Vpx.bootRxCount = count;
    uint8_t* rx = G_Vpx.bootRx;
    rx[count] = 0;
    int ok = 0;
    switch (G_Vpx.bootAwait) {
    case kVpxAwaitStart: ok = count >= 3 && rx[0] == '!' && rx[1] == '!' && rx[2] == '!'; break;
    case kVpxAwaitExit: ok = 1; break;
    case kVpxAwaitErase: ok = count >= 1 && rx[0] == 'e'; break;
    case kVpxAwaitProgram:
        ok = count >= 1 && rx[0] == 'p';
        if (ok) G_Vpx.image.curAddr += G_Vpx.image.chunk;
        break;
    case kVpxAwaitQuery: ok = count >= 10 && std::memcmp(rx, kLoaderId, 10) == 0; break;
    case kVpxAwaitSignature: ok = count >= 3 && std::memcmp(rx, kSignature, 3) == 0; break;
    case kVpxAwaitV: ok = count >= 1; break;
    case kVpxAwaitRead: ok = CheckRead(); break;
    default: ok = 0; break;
    }
    G_Vpx.bootAwait = kVpxAwaitNone;
    std::memset(G_Vpx.bootRx, 0, sizeof G_Vpx.bootRx);
    G_Vpx.bootRxCount = 0;
    return ok;
}

// Everything received since the last pass is one piece of the answer.
void VPX_BootRxFramer(int32_t port) { SerialFrameRaw(port); }

void VPX_BootRxParse(uint8_t* msg, int32_t length, int32_t) {
    if (msg == nullptr || length <= 0) return;
    int32_t& count = G_Vpx.bootRxCount;
    if (count < 0 || count > kVpxBootRxSize - 1) count = kVpxBootRxSize - 1;
    const int32_t room = kVpxBootRxSize - 1 - count;
    const int32_t take = length < room ? length : room;
    if (take > 0) std::memcpy(G_Vpx.bootRx + count, msg, static_cast<size_t>(take));
    count += take;
    G_Vpx.bootRx[count] = 0;
}
