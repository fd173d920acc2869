// The serial port table, the receive rings, the framers and the raw captures.
// Everything runs on the main loop: the dispatcher calls the receive callbacks,
// the periodic system task polls the framers.
#include "devices/serial.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/cfgfile.h"
#include "core/clock.h"
#include "core/files.h"
#include "core/syslog.h"
#include "core/tick.h"
#include "ui/messages.h"

// Initial contents: device kind and baud index per record; the SYSTEM
// configuration overwrites ports 1 to 4 before the set-up.
namespace {
// Each row gives port, func and baud. The fields left out start as zero, so a record has no
// callback, framer or parser and both captures are off until something sets them.
constexpr SERIAL_PORT kSerialStart[kSerialPortCount] = {
    {0, 1, 5},  {1, 14, 6}, {2, 3, 5},  {3, 4, 5}, {4, 5, 1},
    {5, 0, 5},  {6, 5, 5},  {7, 14, 5}, {8, 4, 5},
};
constexpr int32_t kFramerStart[kSerialPortCount] = {1, 1, 1, 1, 1, 1, 0, 0, 0};
}  // namespace

SERIAL_PORT G_Serial[kSerialPortCount] = {
    kSerialStart[0], kSerialStart[1], kSerialStart[2], kSerialStart[3], kSerialStart[4],
    kSerialStart[5], kSerialStart[6], kSerialStart[7], kSerialStart[8],
};
SERIAL_RX_BUF G_SerialRx[kSerialPortCount];
// Repeats the values of kFramerStart, from which ResetSerialState restores all three state arrays,
// so a change to one belongs in the other. Each framer has its own array, so a port can change
// framer without inheriting another's half-read message.
int32_t G_SerialFramerState[kSerialPortCount] = {1, 1, 1, 1, 1, 1, 0, 0, 0};
int32_t G_SerialStxState[kSerialPortCount] = {1, 1, 1, 1, 1, 1, 0, 0, 0};
int32_t G_SerialNavState[kSerialPortCount] = {1, 1, 1, 1, 1, 1, 0, 0, 0};

namespace {
// Masking also wraps negative indexes, which the look-back and the distance sums rely on: -1 &
// 16383 is 16383, and 16384 & 16383 is 0.
constexpr int kMask = kSerialRingSize - 1;
static_assert((kSerialRingSize & kMask) == 0, "the ring size is a power of two");
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;
constexpr uint8_t kCr = '\r';
constexpr uint8_t kLf = '\n';

// One over-run warning counter for all ports and the whole run.
int g_overrunWarnings = 0;
// Ring index from which the receive capture still has to append bytes.
int32_t g_rxLogFrom[kSerialPortCount];
// Working copy of SerialDispatchMsg: no assembled message exceeds a ring.
uint8_t g_dispatchCopy[kSerialRingSize + 1];

// Accepts all nine records, spare ones included. The writing and capture-opening functions use the
// narrower limit kSerialUartCount instead.
bool ValidPort(int32_t port) { return port >= 0 && port < kSerialPortCount; }
int Wrap(int32_t index) { return index & kMask; }

// Appends to a capture file; the capture stops when the append fails or the
// file was already past the limit when opened for it.
void AppendCapture(const char* path, int32_t* on, const uint8_t* data, size_t size) {
    if (size == 0) return;
    const int ok = WriteWholeFile(path, kFileWrite | kFileAppend, data, size);
    // The test follows the write, so the append that finds the file past the limit is still stored
    // before the capture ends.
    if (!ok || G_files[kSlotWrite].stat.st_size > kSerialCaptureLimit) *on = 0;
}

// The receive capture's bytes from g_rxLogFrom up to (not including) end.
void AppendRxCapture(int32_t port, int32_t end) {
    SERIAL_PORT& p = G_Serial[port];
    const SERIAL_RX_BUF& s = G_SerialRx[port];
    const int32_t from = g_rxLogFrom[port];
    // Moves on before the append, so bytes whose append fails are not offered again. An end of
    // kSerialRingSize becomes 0, ready for the next lap of the ring.
    g_rxLogFrom[port] = Wrap(end);
    if (end > from) AppendCapture(p.rxLogPath, &p.rxLogOn, s.ring + from, static_cast<size_t>(end - from));
}

// Delivers the message from bom to eom to the port's parser.
void Deliver(int32_t port, SERIAL_RX_BUF& s) {
    // Without a parser the message is simply dropped, because the framer has already decided to
    // move past it.
    const SerialParseFn parse = G_Serial[port].fpMsgParse;
    if (parse == nullptr) return;
    const int32_t length = SerialCopyMsg(&s);
    parse(s.msg, length, port);
}

// The shared scan of the stateful framers: steps rP to wP and calls step with
// the byte at rP and the three before it.
template <typename Step>
void Scan(int32_t port, Step step) {
    // The look-back reads bytes that are already consumed but still in the ring, so a start or end
    // mark split over two polls is recognised. At index 1 the three earlier bytes are those at 0,
    // 16383 and 16382.
    SERIAL_RX_BUF& s = G_SerialRx[port];
    if (s.rP < 0 || s.rP > kMask) s.rP = 0;
    // The end is fixed before the loop, so bytes put into the ring while a parser runs wait for
    // the next poll.
    const int32_t end = Wrap(s.wP);
    while (s.rP != end) {
        const int32_t i = s.rP;
        step(s, i, s.ring[i], s.ring[Wrap(i - 1)], s.ring[Wrap(i - 2)], s.ring[Wrap(i - 3)]);
        // The new value comes from the index saved before the step, so a change that a parser
        // called from the step makes to rP is overwritten here.
        s.rP = Wrap(i + 1);
    }
}

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Timing statistics: 9 receive and 9 transmit channels.
struct TimingChannel {
    uint32_t last = 0, max = 0, min = 0, sum = 0, count = 0;
    int32_t first = 1;
};
// Entries 0 to 8 are the receive channels of the ports and 9 to 17 their transmit channels.
TimingChannel g_timing[2 * kSerialPortCount];
}  // namespace

// ---------------------------------------------------------------------------
// Receiving and reading

void SerialRxPut(int32_t port, const uint8_t* data, int32_t length) {
    if (data == nullptr || length <= 0 || port < 0 || port >= kSerialPortCount) return;
    SERIAL_PORT& p = G_Serial[port];
    SERIAL_RX_BUF& s = G_SerialRx[port];
    s.wP = Wrap(s.wP);
    s.rP = Wrap(s.rP);
    int32_t dropped = 0;
    for (int32_t n = 0; n < length; ++n) {
        s.ring[s.wP] = data[n];
        s.wP = Wrap(s.wP + 1);
        // Equal indexes mean an empty ring, so a full one must give up its oldest byte or all
        // unread data would seem to vanish. The ring therefore holds at most 16383 unread bytes:
        // 16384 bytes put into an empty ring leave rP one further on and count one dropped.
        if (s.wP == s.rP) {
            s.rP = Wrap(s.rP + 1);
            ++dropped;
        }
        // The capture saves the lap's bytes at the moment the write index returns to 0, before the
        // next byte can overwrite them. Doing it inside the loop keeps this true for a block that
        // crosses the ring's end.
        if (s.wP == 0 && p.rxLogOn) AppendRxCapture(port, kSerialRingSize);
    }
    // The counter rises once per call that lost bytes, not once per byte, and the first five such
    // calls are logged.
    if (dropped > 0 && ++g_overrunWarnings <= 5)
        SysLog("WARNING: UART:%d Recv over-run %d bytes\n", static_cast<int>(port), static_cast<int>(dropped));
}

// Works on a local index and stores it back only when consume is exactly 1, which is the whole
// difference between reading and peeking. A null buffer counts or skips bytes without copying
// them. The result is smaller than n when the ring runs out first.
int32_t SerialReadBytes(int32_t port, uint8_t* buffer, int32_t n, int32_t consume) {
    if (!ValidPort(port) || n <= 0) return 0;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    int32_t r = Wrap(s.rP);
    const int32_t w = Wrap(s.wP);
    int32_t taken = 0;
    while (taken < n && r != w) {
        if (buffer != nullptr) buffer[taken] = s.ring[r];
        r = Wrap(r + 1);
        ++taken;
    }
    if (consume == 1) s.rP = r;
    return taken;
}

int32_t SerialRead(int32_t port, uint8_t* buffer, int32_t n) { return SerialReadBytes(port, buffer, n, 1); }
int32_t SerialPeek(int32_t port, uint8_t* buffer, int32_t n) { return SerialReadBytes(port, buffer, n, 0); }

int32_t SerialRxCount(int32_t port) {
    if (!ValidPort(port)) return 0;
    const SERIAL_RX_BUF& s = G_SerialRx[port];
    // The mask corrects the difference when the writer has wrapped and the reader has not: wP 10
    // and rP 16380 give -16370, which masks to 14, four bytes before the ring's end and ten after
    // it.
    return Wrap(s.wP - s.rP);
}

void SerialFlushRx(int32_t port) {
    if (!ValidPort(port)) return;
    // Only the read index moves. The bytes stay in the ring, and the framer states and bom keep
    // their values.
    G_SerialRx[port].rP = Wrap(G_SerialRx[port].wP);
}

bool SerialHasParser(int32_t port) { return ValidPort(port) && G_Serial[port].fpMsgParse != nullptr; }

// Both ends are included, so the shortest result is one byte, when bom equals eom. With bom 16382
// and eom 1 the copy takes 16382, 16383, 0 and 1 and returns 4.
int32_t SerialCopyMsg(SERIAL_RX_BUF* slot) {
    if (slot == nullptr) return 0;
    SERIAL_RX_BUF& s = *slot;
    const int32_t eom = Wrap(s.eom);
    int32_t b = Wrap(s.bom);
    int32_t length = 0;
    for (;;) {
        s.msg[length++] = s.ring[b];
        // Stopping at 1024 bytes leaves the last element of msg for the NUL.
        if (b == eom || length == kSerialMsgMax) break;
        b = Wrap(b + 1);
    }
    // bom now stands on the last byte copied, so a second call does not give the same message
    // again.
    s.bom = b;
    s.msg[length] = 0;
    s.msgTime = GetNowTicks();
    return length;
}

void SerialDispatchMsg(int32_t port, const uint8_t* message, int32_t length) {
    if (message == nullptr || length <= 0 || !SerialHasParser(port)) return;
    if (length > kSerialRingSize) length = kSerialRingSize;
    // The source may lie in g_dispatchCopy itself, when a parser called from here dispatches part
    // of its own message again, hence memmove. Such a nested call overwrites the text the outer
    // parser was given.
    std::memmove(g_dispatchCopy, message, static_cast<size_t>(length));
    g_dispatchCopy[length] = 0;
    G_Serial[port].fpMsgParse(g_dispatchCopy, length, port);
}

// ---------------------------------------------------------------------------
// Writing

int SerialWrite(int32_t port, const uint8_t* data, int32_t length) {
    // Only the UART ports have a device; the spare records are never written.
    if (port < 0 || port >= kSerialUartCount || data == nullptr || length <= 0) return 0;
    SERIAL_PORT& p = G_Serial[port];
    if (p.func == kSerialKindDisabled) return 0;
    const int n = FileWrite(kSlotSerial0 + port, data, static_cast<size_t>(length));  // port n: slot 4 + n
    // The capture is handed the full requested length, whatever FileWrite returned.
    if (p.txLogOn) AppendCapture(p.txLogPath, &p.txLogOn, data, static_cast<size_t>(length));
    return n;
}

int SerialPrintf(int32_t port, const char* fmt, ...) {
    if (port < 0 || port >= kSerialUartCount || G_Serial[port].func == kSerialKindDisabled) return 0;
    char* text = G_SerialRx[port].txBuf;
    va_list ap;
    va_start(ap, fmt);
    const int n = vsnprintf(text, 1023, fmt, ap);  // at most 1022 characters
    va_end(ap);
    if (n <= 0) return 0;
    // vsnprintf returns the length the whole text would have had, so the stored text is measured
    // instead: a result of 1500 characters gives n 1500 but sends 1022. A zero character produced
    // by the format also ends the output.
    return SerialWrite(port, reinterpret_cast<const uint8_t*>(text), static_cast<int32_t>(strlen(text)));
}

// ---------------------------------------------------------------------------
// Framers

void PollSerialFramers() {
    // A port without a framer is passed over, and its bytes stay in the ring for SerialRead or
    // SerialPeek.
    for (int32_t port = 0; port < kSerialUartCount; ++port)
        if (G_Serial[port].fpFramer != nullptr) G_Serial[port].fpFramer(port);
}

// Everything pending is one message, exactly the bytes that arrived (a reply
// of one flow-control byte is a whole reply). A reply's reader looks at one
// message, so a longer one is delivered cut to its first 1024 bytes and the
// rest is dropped with it.
void SerialFrameRaw(int32_t port) {
    if (!ValidPort(port)) return;
    SERIAL_RX_BUF& s = G_SerialRx[port];
    s.rP = Wrap(s.rP);
    s.wP = Wrap(s.wP);
    if (s.rP == s.wP) return;
    s.bom = s.rP;
    // eom is the last byte itself, one before the write index. With wP at 0 that is 16383.
    s.eom = Wrap(s.wP - 1);
    // Taken before the delivery, so the parser finds the ring empty and can wait for or read newer
    // bytes without meeting its own message.
    s.rP = s.wP;
    Deliver(port, s);
}

// A message runs from '$' through its CR LF, both included: "$A" with CR LF starting at index 10
// gives bom 10, eom 13 and length 4. A further '$' inside a message is ordinary data and does not
// restart it.
void SerialFrameNmea(int32_t port) {
    if (!ValidPort(port)) return;
    int32_t& state = G_SerialFramerState[port];
    Scan(port, [&](SERIAL_RX_BUF& s, int32_t i, uint8_t c0, uint8_t c1, uint8_t, uint8_t) {
        if (state != 0) {
            if (c0 == '$') {
                s.bom = s.eom = i;
                state = 0;
            }
        } else if (c1 == kCr && c0 == kLf) {
            s.eom = i;
            state = 1;
            Deliver(port, s);
        }
    });
}

// The end is recognised one byte late, on the STX of the next message, so a message waits in the
// ring until its successor begins. A start likewise needs the LF ETX of a predecessor. If ETX is
// at index 5 and the next STX at 6, the delivery happens at 6 with eom 5, and the '$' at 7 then
// sets bom to 6, so one STX serves both tests.
void SerialFrameStxEtx(int32_t port) {
    if (!ValidPort(port)) return;
    int32_t& state = G_SerialStxState[port];
    Scan(port, [&](SERIAL_RX_BUF& s, int32_t i, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
        if (state != 0) {
            if (c3 == kLf && c2 == kEtx && c1 == kStx && c0 == '$') {
                s.bom = s.eom = Wrap(i - 1);
                state = 0;
            }
        } else if (c3 == kCr && c2 == kLf && c1 == kEtx && c0 == kStx) {
            s.eom = Wrap(i - 1);
            state = 1;
            Deliver(port, s);
        }
    });
}

void SerialFrameNav(int32_t port) {
    if (!ValidPort(port)) return;
    int32_t& state = G_SerialNavState[port];
    Scan(port, [&](SERIAL_RX_BUF& s, int32_t i, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3) {
        if (state != 0) {
            // What precedes the STX must be the tail of an earlier message: LF ETX, CR LF or CR
            // ETX. The CR LF form lets a message follow directly after a '$' sentence.
            const bool ended = (c3 == kLf && c2 == kEtx) || (c3 == kCr && (c2 == kLf || c2 == kEtx));
            if (c1 == kStx && IsLetter(c0) && ended) {
                s.bom = s.eom = Wrap(i - 1);
                state = 0;
            }
        } else if ((c3 == kCr && c2 == kLf && c1 == kEtx && c0 == kStx) ||
                   (c2 == kCr && c1 == kEtx && (c0 == '$' || c0 == kStx))) {
            // In both endings the current byte belongs to what follows, so the message stops at
            // the ETX before it. After CR ETX that byte may be '$', which ends the message without
            // starting another in this framer.
            s.eom = Wrap(i - 1);
            state = 1;
            Deliver(port, s);
        }
    });
}

void SerialParseRaw(uint8_t* msg, int32_t length, int32_t port) {
    // A single flow-control byte is a whole reply.
    if (msg == nullptr || length < 1 || !ValidPort(port)) return;
    // Leaves at least one byte of the cleared buffer after the reply, so it stays NUL-terminated
    // and carries nothing over from a longer earlier reply.
    if (static_cast<size_t>(length) >= kScratchSize) length = static_cast<int32_t>(kScratchSize - 1);
    std::memset(G_scratchBuf, 0, kScratchSize);
    std::memcpy(G_scratchBuf, msg, static_cast<size_t>(length));
    G_Serial[port].msgParsed = length;
}

// ---------------------------------------------------------------------------
// Raw capture

void OpenSerialCapture(int32_t port) {
    if (port < 0 || port >= kSerialUartCount) return;
    SERIAL_PORT& p = G_Serial[port];
    char stars[72];
    std::memset(stars, '*', 71);
    stars[71] = 0;
    char banner[400];
    const int len = snprintf(banner, sizeof banner, "%s\nQXS Serial Port %d Raw Data File Started:%s\n%s\n", stars,
                             static_cast<int>(port), GetTimeString(5), stars);
    const size_t size = len > 0 ? static_cast<size_t>(len) : 0;

    snprintf(p.rxLogPath, sizeof p.rxLogPath, "/media/card/SERIAL_%dRX.QSR", static_cast<int>(port));
    DeleteFile(p.rxLogPath);
    if (WriteWholeFile(p.rxLogPath, kFileWrite | kFileTrunc, banner, size)) {
        SysLog("INFO: Serial Port %d Logging Raw Rx Data to %s\n", static_cast<int>(port), p.rxLogPath);
        // Starts the capture at the current write position, so bytes received before it was opened
        // are not recorded.
        g_rxLogFrom[port] = Wrap(G_SerialRx[port].wP);
        p.rxLogOn = 1;
    }
    snprintf(p.txLogPath, sizeof p.txLogPath, "/media/card/SERIAL_%dTX.QSR", static_cast<int>(port));
    DeleteFile(p.txLogPath);
    if (WriteWholeFile(p.txLogPath, kFileWrite | kFileTrunc, banner, size)) {
        SysLog("INFO: Serial Port %d Logging Raw Tx Data to %s\n", static_cast<int>(port), p.txLogPath);
        p.txLogOn = 1;
    }
}

void FlushSerialCapture(int32_t port) {
    if (!ValidPort(port) || !G_Serial[port].rxLogOn) return;
    const int32_t w = Wrap(G_SerialRx[port].wP);
    if (w < g_rxLogFrom[port]) AppendRxCapture(port, kSerialRingSize);  // not expected: the wrap appends
    // Checked again because the append above can have stopped the capture. If it did run, the
    // saved index is now 0 and this call adds the bytes from there to w.
    if (G_Serial[port].rxLogOn) AppendRxCapture(port, w);
}

void FlushSerialCaptures() {
    for (int32_t port = 0; port < kSerialUartCount; ++port) FlushSerialCapture(port);
}

// ---------------------------------------------------------------------------
// Diagnostics

void SerialTimingStat(int32_t port, int32_t direction, const char* label, uint32_t threshold) {
    // The double remainder brings a negative port into range as well: -1 gives 8. Transmit adds 9,
    // so port 2 uses entry 11.
    const int idx = static_cast<int>(((port % kSerialPortCount) + kSerialPortCount) % kSerialPortCount) +
                    (direction != 0 ? kSerialPortCount : 0);
    TimingChannel& c = g_timing[idx];
    const uint32_t now = GetNowTicks();
    // Unsigned subtraction keeps the interval right when the tick counter passes its maximum and
    // restarts at 0.
    const uint32_t interval = now - c.last;
    c.last = now;
    if (c.first) {
        c.first = 0;
        return;
    }
    if (c.count == 0)
        c.min = c.max = interval;  // the first interval is both (a minimum from 0 would stay 0)
    else if (interval > c.max)
        c.max = interval;
    else if (interval < c.min)
        c.min = interval;
    c.sum += interval;
    ++c.count;
    // The threshold is compared with the sum of the intervals in ticks, so it sets how much time a
    // log line covers, not how long one interval may be.
    if (c.sum > threshold) {
        // The average is divided by 32.768 and the extremes are multiplied by nearly its
        // reciprocal, so all three share one scale: 3277 ticks print as 100.0.
        SysLog("%s %s TIMING: Port:%d Ave:%.1f Min:%.1f Max:%.1f\n", label ? label : "", direction ? "TX" : "RX",
               static_cast<int>(port), c.sum / (c.count * 32.768), c.min * 0.0305175763, c.max * 0.0305175763);
        // The new period begins with the latest interval as its first sample, so count is never 0
        // here again until a reset.
        c.count = 1;
        c.sum = c.min = c.max = interval;
    }
}

void SerialDumpRing(const SERIAL_RX_BUF* slot, int fileSlot) {
    if (slot == nullptr) return;
    static const char kHex[] = "0123456789ABCDEF";
    // Two digits for each ring byte and no NUL, since the write uses the array's exact size. Being
    // static keeps these 32768 bytes off the stack.
    static char text[2 * kSerialRingSize];
    const int32_t start = Wrap(slot->wP + 1);
    for (int n = 0; n < kSerialRingSize; ++n) {
        const uint8_t b = slot->ring[Wrap(start + n)];
        text[2 * n] = kHex[b >> 4];
        text[2 * n + 1] = kHex[b & 15];
    }
    FileWrite(fileSlot, text, sizeof text);
    ShowMessage(6, 320, 240, 9830400, "ComBuf Written to Disk");
}

void SerialRestartOverrunWarnings() { g_overrunWarnings = 0; }

void ResetSerialState() {
    // This also clears the callbacks, framers, parsers and capture flags, so a port needs its
    // set-up again before it can deliver messages.
    std::memcpy(G_Serial, kSerialStart, sizeof G_Serial);
    std::memset(G_SerialRx, 0, sizeof G_SerialRx);
    std::memcpy(G_SerialFramerState, kFramerStart, sizeof kFramerStart);
    std::memcpy(G_SerialStxState, kFramerStart, sizeof kFramerStart);
    std::memcpy(G_SerialNavState, kFramerStart, sizeof kFramerStart);
    std::memset(g_rxLogFrom, 0, sizeof g_rxLogFrom);
    for (TimingChannel& c : g_timing) c = TimingChannel{};
    g_overrunWarnings = 0;
}

void SerialResetSlot(int32_t port, int32_t number) {
    if (!ValidPort(port)) return;
    std::memset(&G_SerialRx[port], 0, sizeof G_SerialRx[port]);
    G_SerialRx[port].spare = number;
    // The cleared slot writes from index 0 again, so the capture must start there too. Bytes not
    // yet appended are gone after the clearing, which is why a running capture has to be flushed
    // first.
    g_rxLogFrom[port] = 0;
}
