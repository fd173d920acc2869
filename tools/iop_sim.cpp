// iop_sim: a simulated front-panel I/O processor for a PC.
//
// It listens on the stand-in device nodes under the root (platform/devnodes.h)
// and, while a display is connected to "/dev/qx4spi1.0", sends it one frame
// every 25 ms once the display has read the one before (on the board the
// display reads a frame when it is ready), built with the same layout
// definitions the display parses (panel/iop_frame.h): line-power voltages,
// steady analog values, pulse records, and key and knob packets. It also
// serves the discrete-input node (state byte every 25 ms; the written fan bit
// is kept) and the boot loader on "/dev/i2c-1".
//
//   iop_sim [--root=DIR] [--knobs=1|2] [--script=FILE|-] [--frames=N]
//           [--version=MN] [--long-frames] [--quiet]
//   iop_sim [--root=DIR] --send "COMMAND"   (to the simulator running there)
//
// Commands, one per line: from the script (a file, a FIFO, or stdin with "-";
// run in order, each waiting for the previous one, starting when a display
// connects) or one per datagram on the command port "/dev/iop_sim" (a Unix
// datagram socket, run at once; see PlatformIopSimCommand):
//   press N [T]     key N down for T seconds (default 0.1; counted in frames
//                   the display read, and never longer than T on the clock
//                   once it has read three of them), then up
//   hold N T        key N down for T seconds, then up
//   down N, up N    key N down, up
//   turn K N        knob K (0 main/right, 1 left) by N detents, one per frame
//                   (negative: counter-clockwise)
//   spin K N        the same, up to 7 detents per frame (a fast turn)
//   push K [T]      the push of knob K (key 6 or 7)
//   analog C V      raw reading V on analog channel C
//   ramp C V T      analog channel C moves steadily to V over T seconds (a
//                   climb or an acceleration; see the air-data table of docs/flight-pages.md)
//   pulse C HZ      pulses per second on channel 10 (RPM) or 13 (FUEL_FLOW)
//   restart         the processor restarts its pulse counters
//   input N on|off  discrete input N: pin pulled low (on) or released
//   empty N         N empty packets, one per frame
//   bad             one packet with a wrong check byte
//   version         the version packet again
//   wait T          (script) wait T seconds (of frames the display read)
//   waitlog TEXT    (script) wait until the display's system log holds TEXT
//                   after the point where the previous waitlog matched
//   waitfile PATH   (script) wait until the file exists (a display path,
//                   under the root); both waits give up after 600 s and
//                   drop the rest of the script
//   xkey SYM 0|1    a key of the cockpit window (X11 keysym, pressed/released)
//   quit
// Keys: 1-5 softkeys, 6 knob-0 push, 7 knob-1 push, 8 right, 9 left, 10 down,
// 11 up (7-11 on two-knob panels only).
//
// Window keys (xkey): F1-F5 or 1-5 softkeys 1-5; arrows the arrow keys;
// Return / keypad Enter knob-0 push; "=" "+" keypad + knob 0 clockwise; "-"
// keypad - knob 0 counter-clockwise; space knob-1 push; "." knob 1 clockwise;
// "," knob 1 counter-clockwise. Detents wait while a key is down, since the
// display drops detents that share a packet with a key. A window key stays
// down for at least three frames, however quick the tap: the display takes a
// key only when two frames in a row agree.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <deque>

#include "platform/devnodes.h"
#include "platform/paths.h"
#include "panel/iop_frame.h"
#include "tools/iop_sim_defaults.h"

namespace {

constexpr double kFrameSeconds = 0.025;
constexpr uint32_t kTimeBase = 32768;  // processor stamp units per second
constexpr int kKeys = 12;
constexpr int64_t kWindowKeyMinFrames = 3;  // shortest press of a window key
// A timed key is down for its time counted in frames the display read, and
// no longer than its time on the clock once the display has read this many
// frames of it (two in a row make a key).
constexpr int64_t kPressMinFrames = 3;

volatile sig_atomic_t g_stop = 0;
bool g_quiet = false;

void Say(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* fmt, ...) {
    if (g_quiet) return;
    va_list ap;
    va_start(ap, fmt);
    fputs("iop_sim: ", stderr);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
}

struct PulseSim {
    double hz = 0;
    double phase = 0;       // fraction of the next pulse
    uint32_t count = 0;
    uint32_t lastStamp = 0;
    uint32_t firstStamp = 0;
    uint32_t intervals = 0;
    uint32_t total = 0;     // pulses since the last restart
};

struct Sim {
    bool twoKnobs = false;
    bool longFrames = false;
    char version[2] = {'1', '0'};

    int64_t frame = 0;          // frames sent since start
    int64_t keyUpFrame[kKeys];  // frame at which a timed key goes up; -1 none
    int64_t keyDownFrame[kKeys] = {};  // frames sent when a timed key went down
    double keyUpTime[kKeys] = {};      // the clock's time at which it may go up sooner
    int64_t sent = 0;                  // frames the display has been sent
    int64_t keyHeldUntil[kKeys] = {};  // a window key goes up once this many frames are sent
    bool keyUpPending[kKeys] = {};     // released in the window, still held for its shortest press
    bool keyDown[kKeys] = {};
    int detents[2] = {};        // pending, signed
    int spin[2] = {};           // 1: up to 7 per frame
    int emptyPending = 0;
    bool badPending = false;
    bool versionPending = true;
    int raw[iopsim::kChannels] = {};  // raw readings by channel
    struct Ramp {
        bool active = false;
        double from = 0, to = 0;
        int64_t start = 0, frames = 1;
    } ramps[48];                // steady changes of a channel, one step a frame
    PulseSim pulses[2];         // 0 RPM, 1 FUEL_FLOW
    uint32_t stamp = 0;         // processor time stamp
    uint8_t pins = 0xE0;        // discrete-input pin levels (bits 5-7), high = off
    uint8_t outputs = 0;        // last byte the display wrote (bit 0 fan)

    // Script.
    std::deque<std::string> script;
    int64_t scriptWaitUntil = 0;
    bool scriptWaitTurns = false;
    bool quit = false;
};

double MonotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int KeyBits(const Sim& s) {
    int bits = 0;
    for (int k = 1; k < kKeys; ++k) {
        if (s.keyDown[k]) bits |= 1 << k;
    }
    return bits;
}

int64_t FramesFor(double seconds) {
    int64_t n = static_cast<int64_t>(std::llround(seconds / kFrameSeconds));
    return n < 1 ? 1 : n;
}

// The readings of a healthy engine at cruise with line power (each value and
// what it reads as: tools/iop_sim_defaults.h); alarms are set on purpose.
void SetDefaults(Sim& s) {
    for (int64_t& f : s.keyUpFrame) f = -1;
    const auto raw = iopsim::RawDefaults();
    for (int ch = 0; ch < iopsim::kChannels; ++ch) s.raw[ch] = raw[static_cast<size_t>(ch)];
}

// Keys 7 to 11 exist only on a two-knob panel: a single-knob panel never sends
// them, so the display would not see them. Said once per key.
void WarnMissingKey(const Sim& s, int key) {
    static bool said[kKeys] = {};
    if (s.twoKnobs || key < 7 || key >= kKeys || said[key]) return;
    said[key] = true;
    Say("key %d is not on a single-knob panel: run with --knobs=2 (the display's panel model systemType=2; "
        "COCKPIT_PANEL=2 ./run.sh sets both)\n", key);
}

// The press lasts its time in frames the display is sent (not dropped ones),
// so that a display that falls behind still sees all of it; and it ends on
// the clock after its time once the display has read enough of it to take
// the key, so that a slow display never sees it longer than asked (past 1 s
// a press is a held key).
void PressKey(Sim& s, int key, double seconds) {
    if (key < 1 || key >= kKeys) return;
    WarnMissingKey(s, key);
    s.keyDown[key] = true;
    s.keyUpFrame[key] = s.sent + FramesFor(seconds);
    s.keyDownFrame[key] = s.sent;
    s.keyUpTime[key] = MonotonicSeconds() + seconds;
    s.keyUpPending[key] = false;
}

void Turn(Sim& s, int knob, int n, bool fast) {
    if (knob < 0 || knob > 1) return;
    s.detents[knob] += n;
    s.spin[knob] = fast ? 1 : 0;
}

// Window keys (X11 keysyms) onto the panel.
void WindowKey(Sim& s, unsigned sym, bool pressed) {
    int key = 0;
    if (sym >= 0xFFBE && sym <= 0xFFC2) key = static_cast<int>(sym - 0xFFBE) + 1;  // F1..F5
    else if (sym >= '1' && sym <= '5') key = static_cast<int>(sym - '0');
    else if (sym == 0xFF0D || sym == 0xFF8D) key = 6;  // Return, keypad Enter
    else if (sym == ' ') key = 7;
    else if (sym == 0xFF53) key = 8;   // Right
    else if (sym == 0xFF51) key = 9;   // Left
    else if (sym == 0xFF54) key = 10;  // Down
    else if (sym == 0xFF52) key = 11;  // Up
    if (key != 0) {
        if (pressed) WarnMissingKey(s, key);
        s.keyUpFrame[key] = -1;
        if (pressed) {
            s.keyDown[key] = true;
            s.keyUpPending[key] = false;
            // Counted in frames that reach the display, not frames dropped
            // while it was not reading.
            s.keyHeldUntil[key] = s.sent + kWindowKeyMinFrames;
        } else if (s.sent >= s.keyHeldUntil[key]) {
            s.keyDown[key] = false;
        } else {
            s.keyUpPending[key] = true;  // up once its shortest press has been sent
        }
        return;
    }
    if (!pressed) return;
    if (sym == '=' || sym == '+' || sym == 0xFFAB) Turn(s, 0, 1, false);
    else if (sym == '-' || sym == 0xFFAD) Turn(s, 0, -1, false);
    else if (sym == '.') Turn(s, 1, 1, false);
    else if (sym == ',') Turn(s, 1, -1, false);
}

// Runs one command. Returns frames the script must wait after it (0 none).
int64_t RunCommand(Sim& s, const std::string& line, bool fromScript) {
    char cmd[32] = "";
    char arg3[32] = "";
    double a = 0, b = 0;
    const char* text = line.c_str();
    while (*text == ' ' || *text == '\t') ++text;
    if (*text == '\0' || *text == '#') return 0;
    int n = sscanf(text, "%31s %lf %31s", cmd, &a, arg3);
    if (n >= 3) b = atof(arg3);
    const std::string c = cmd;
    if (c == "press" || c == "hold" || c == "push") {
        int key = c == "push" ? 6 + static_cast<int>(a) : static_cast<int>(a);
        double t = n >= 3 ? b : (c == "hold" ? 1.5 : 0.1);
        PressKey(s, key, t);
        return FramesFor(t) + 2;  // and a gap with the key up
    }
    if (c == "down" || c == "up") {
        int key = static_cast<int>(a);
        if (key >= 1 && key < kKeys) {
            WarnMissingKey(s, key);
            s.keyDown[key] = c == "down";
            s.keyUpFrame[key] = -1;
            s.keyUpPending[key] = false;
        }
        return 0;
    }
    if (c == "turn" || c == "spin") {
        Turn(s, static_cast<int>(a), static_cast<int>(b), c == "spin");
        if (fromScript) s.scriptWaitTurns = true;
        return 0;
    }
    if (c == "analog") {
        int ch = static_cast<int>(a);
        if (ch >= 0 && ch < 48) {
            s.raw[ch] = static_cast<int>(b);
            s.ramps[ch].active = false;
        }
        return 0;
    }
    if (c == "ramp") {
        int ch = -1;
        double to = 0, seconds = 0;
        if (sscanf(text, "%*s %d %lf %lf", &ch, &to, &seconds) == 3 && ch >= 0 && ch < 48 && seconds >= 0 &&
            seconds < 86400) {
            Sim::Ramp& r = s.ramps[ch];
            r.active = true;
            r.from = s.raw[ch];
            r.to = to;
            r.start = s.frame;
            r.frames = FramesFor(seconds);
        }
        return 0;
    }
    if (c == "pulse") {
        int ch = static_cast<int>(a);
        if (ch == 10) s.pulses[0].hz = b < 0 ? 0 : b;
        if (ch == 13) s.pulses[1].hz = b < 0 ? 0 : b;
        return 0;
    }
    if (c == "restart") {
        for (PulseSim& p : s.pulses) p = PulseSim{p.hz};
        s.stamp = 0;
        s.versionPending = true;
        return 0;
    }
    if (c == "input") {
        int in = static_cast<int>(a);
        if (in >= 1 && in <= 3) {
            uint8_t bit = static_cast<uint8_t>(1 << (4 + in));
            if (strcmp(arg3, "on") == 0) s.pins = static_cast<uint8_t>(s.pins & ~bit);
            else s.pins = static_cast<uint8_t>(s.pins | bit);
        }
        return 0;
    }
    if (c == "empty") {
        s.emptyPending += static_cast<int>(a);
        return fromScript ? static_cast<int64_t>(a) + 1 : 0;
    }
    if (c == "bad") {
        s.badPending = true;
        return 1;
    }
    if (c == "version") {
        s.versionPending = true;
        return 0;
    }
    if (c == "wait") return fromScript ? FramesFor(a) : 0;
    if (c == "xkey") {
        unsigned sym = static_cast<unsigned>(strtoul(text + 4, nullptr, 0));
        const char* last = strrchr(text, ' ');
        WindowKey(s, sym, last != nullptr && atoi(last + 1) != 0);
        return 0;
    }
    if (c == "quit") {
        s.quit = true;
        return 0;
    }
    Say("unknown command: %s\n", text);
    return 0;
}

void StepPulses(Sim& s) {
    for (PulseSim& p : s.pulses) {
        if (p.hz <= 0) continue;
        p.phase += p.hz * kFrameSeconds;
        const uint32_t fresh = static_cast<uint32_t>(p.phase);
        if (fresh == 0) continue;
        p.phase -= fresh;
        p.count += fresh;
        p.total += fresh;
        const double interval = kTimeBase / p.hz;
        p.lastStamp = s.stamp - static_cast<uint32_t>(p.phase * interval);
        if (p.total >= 2) {
            // The measuring window: the pulses of about the last half second.
            uint32_t want = static_cast<uint32_t>(p.hz * 0.5);
            if (want < 1) want = 1;
            p.intervals = want < p.total - 1 ? want : p.total - 1;
            p.firstStamp = p.lastStamp - static_cast<uint32_t>(p.intervals * interval);
        }
    }
}

// The ramps' readings for the current frame.
void StepRamps(Sim& s) {
    for (int ch = 0; ch < 48; ++ch) {
        Sim::Ramp& r = s.ramps[ch];
        if (!r.active) continue;
        const int64_t k = s.frame - r.start;
        if (k >= r.frames) {
            s.raw[ch] = static_cast<int>(std::lround(r.to));
            r.active = false;
        } else {
            s.raw[ch] = static_cast<int>(std::lround(r.from + (r.to - r.from) * static_cast<double>(k) / r.frames));
        }
    }
}

// Builds the next frame. Returns its length. Detents are taken out of the
// pending counts only when `commit` (the frame was sent).
size_t BuildFrame(Sim& s, uint8_t* frame, int* usedDetents) {
    memset(frame, 0, kIopFrameLongSize);
    IOP_PACKET packets[kIopPacketsPerBlock];
    int count = 0;
    if (s.versionPending) packets[count++] = IopVersionPacket(s.version[0], s.version[1]);

    const int keys = KeyBits(s);
    int take[2] = {};
    for (int k = 0; k < 2; ++k) {
        if (keys != 0 || s.detents[k] == 0) continue;  // detents wait while a key is down
        const int limit = s.spin[k] ? 7 : 1;
        const int mag = std::abs(s.detents[k]) < limit ? std::abs(s.detents[k]) : limit;
        take[k] = s.detents[k] > 0 ? mag : -mag;
    }
    if (!s.twoKnobs) take[1] = 0;
    packets[count++] = IopEncodeKeyPacket(keys, take[0] > 0 ? take[0] : 0, take[0] < 0 ? -take[0] : 0,
                                          take[1] > 0 ? take[1] : 0, take[1] < 0 ? -take[1] : 0, s.twoKnobs);
    if (s.emptyPending > 0) packets[count++] = IOP_PACKET{{0, 0, 0, 0}};
    if (s.badPending) {
        IOP_PACKET bad = IopEncodeKeyPacket(0, 0, 0, 0, 0, s.twoKnobs);
        bad.b[3] ^= 0x5A;
        packets[count++] = bad;
    }
    IopPutPackets(frame, 0, packets, count);
    usedDetents[0] = take[0];
    usedDetents[1] = take[1];

    for (const IopAnalogGroup& g : kIopAnalogGroups) {
        for (int j = 0; j < 8; ++j) IopPutAnalogSlot(frame + g.offset + 8 * j, s.raw[g.channels[j]]);
    }
    // Seven slots a frame cover the eight converter inputs in turn.
    for (int slot = 0; slot < kIopSelectedSlots; ++slot) {
        const int input = static_cast<int>((s.frame + slot) % 8);
        IopPutSelectedSlot(frame + kIopSelectedOffset + 8 * slot, input, s.raw[kIopSelectedChannels[input]]);
    }
    IopPutAltitude18(frame + kIopAltitude18Offset, s.raw[0]);

    const PulseSim* p = s.pulses;
    IopPutPulseRecord(frame + kIopRpmPulseOffset,
                      PULSE_RECORD{p[0].count, s.stamp, p[0].firstStamp, p[0].lastStamp, p[0].intervals, kTimeBase});
    IopPutPulseRecord(frame + kIopFuelPulseOffset,
                      PULSE_RECORD{p[1].count, s.stamp, p[1].firstStamp, p[1].lastStamp, p[1].intervals, kTimeBase});
    return s.longFrames ? kIopFrameLongSize : kIopFrameSize;
}

// After a frame went out: what it carried is used up.
void Commit(Sim& s, const int* usedDetents) {
    s.versionPending = false;
    if (s.emptyPending > 0) s.emptyPending--;
    s.badPending = false;
    for (int k = 0; k < 2; ++k) s.detents[k] -= usedDetents[k];
}

// Reads lines from a script source without blocking.
struct LineSource {
    int fd = -1;
    bool fifo = false;
    std::string path;
    std::string partial;

    bool Open(const char* p) {
        path = p;
        if (path == "-") {
            fd = dup(0);
        } else {
            struct stat st {};
            fifo = stat(p, &st) == 0 && S_ISFIFO(st.st_mode);
            fd = open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        return fd >= 0;
    }
    // Appends complete lines to out.
    void Poll(std::deque<std::string>& out) {
        if (fd < 0) return;
        char buf[1024];
        for (;;) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0) {
                partial.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n == 0) {  // end: a FIFO is opened again for the next writer
                if (!partial.empty()) partial += '\n';
                close(fd);
                fd = -1;
                if (fifo) fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            }
            break;
        }
        size_t pos;
        while ((pos = partial.find('\n')) != std::string::npos) {
            out.push_back(partial.substr(0, pos));
            partial.erase(0, pos + 1);
        }
    }
};

// The script's waits for the display: "waitlog TEXT" until the system log under
// the root holds TEXT after the point where the previous waitlog matched (the
// first looks only at what the log gains after the script starts: the log keeps
// every earlier run's lines; a log that was replaced is read from its start), and
// "waitfile PATH" until the file (a path as the display names it) exists. A
// wait ends at the latest after kScriptWaitSeconds; the rest of the script is
// then dropped, so that no key runs ahead of the display.
constexpr double kScriptWaitSeconds = 600;

struct ScriptWait {
    enum Kind { kNone, kLog, kFile } kind = kNone;
    std::string what;
    double deadline = 0;
    off_t logCursor = 0;  // where the next waitlog starts looking

    // The log's end now: the first wait looks only past it.
    void SkipPresentLog() {
        char mapped[512];
        struct stat st {};
        if (stat(PlatformPath("/home/root/logs/SYSLOG.QLS", mapped, sizeof mapped), &st) == 0) logCursor = st.st_size;
    }

    // Takes a wait command; false for any other line.
    bool Start(const std::string& line) {
        const char* text = line.c_str();
        while (*text == ' ' || *text == '\t') ++text;
        Kind k = strncmp(text, "waitlog ", 8) == 0 ? kLog : strncmp(text, "waitfile ", 9) == 0 ? kFile : kNone;
        if (k == kNone) return false;
        kind = k;
        what = text + (k == kLog ? 8 : 9);
        while (!what.empty() && (what.back() == '\r')) what.pop_back();
        deadline = MonotonicSeconds() + kScriptWaitSeconds;
        return true;
    }
    // True while the wait goes on.
    bool Pending(Sim& s) {
        if (kind == kNone) return false;
        if (Satisfied()) {
            kind = kNone;
            return false;
        }
        if (MonotonicSeconds() > deadline) {
            fprintf(stderr, "iop_sim: no \"%s\" after %.0f s; the rest of the script is dropped\n", what.c_str(),
                    kScriptWaitSeconds);
            s.script.clear();
            kind = kNone;
            return false;
        }
        return true;
    }

private:
    bool Satisfied() {
        char mapped[512];
        if (kind == kFile) return access(PlatformPath(what.c_str(), mapped, sizeof mapped), F_OK) == 0;
        int fd = open(PlatformPath("/home/root/logs/SYSLOG.QLS", mapped, sizeof mapped), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (fstat(fd, &st) == 0 && st.st_size < logCursor) logCursor = 0;  // a new log
        std::string text;
        char buf[8192];
        ssize_t n;
        while ((n = pread(fd, buf, sizeof buf, logCursor + static_cast<off_t>(text.size()))) > 0)
            text.append(buf, static_cast<size_t>(n));
        close(fd);
        const size_t at = text.find(what);
        if (at == std::string::npos) return false;
        logCursor += static_cast<off_t>(at + what.size());
        return true;
    }
};

int OpenCommandPort() {
    char mapped[512];
    PlatformPath(kIopSimCommandPath, mapped, sizeof mapped);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (strlen(mapped) >= sizeof addr.sun_path) return -1;
    memcpy(addr.sun_path, mapped, strlen(mapped) + 1);
    unlink(mapped);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void OnSignal(int) { g_stop = 1; }

void SleepUntil(timespec& next) {
    next.tv_nsec += static_cast<long>(kFrameSeconds * 1e9);
    if (next.tv_nsec >= 1000000000L) {
        next.tv_nsec -= 1000000000L;
        next.tv_sec++;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Far behind (the machine was suspended): start again from now.
    if (now.tv_sec > next.tv_sec + 1) next = now;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR && !g_stop) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    char why[1200];
    if (!PlatformInitRoot(&argc, argv, why, sizeof why)) {
        fprintf(stderr, "iop_sim: %s\n", why);
        return 1;
    }
    Sim s;
    SetDefaults(s);
    const char* scriptPath = nullptr;
    long maxFrames = -1;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (strcmp(a, "--send") == 0 && i + 1 < argc) {
            if (PlatformIopSimCommand(argv[i + 1])) return 0;
            fprintf(stderr, "iop_sim: no simulator listens under %s\n", PlatformRoot());
            return 1;
        }
        if (strncmp(a, "--knobs=", 8) == 0) s.twoKnobs = atoi(a + 8) >= 2;
        else if (strncmp(a, "--script=", 9) == 0) scriptPath = a + 9;
        else if (strncmp(a, "--frames=", 9) == 0) maxFrames = atol(a + 9);
        else if (strncmp(a, "--version=", 10) == 0 && strlen(a) >= 12) {
            s.version[0] = a[10];
            s.version[1] = a[11];
        } else if (strcmp(a, "--long-frames") == 0) s.longFrames = true;
        else if (strcmp(a, "--quiet") == 0) g_quiet = true;
        else {
            fprintf(stderr,
                    "usage: iop_sim [--root=DIR] [--knobs=1|2] [--script=FILE|-] [--frames=N] "
                    "[--version=MN] [--long-frames] [--quiet]\n"
                    "       iop_sim [--root=DIR] --send COMMAND\n");
            return 2;
        }
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    DevNodePeer spi, discrete;
    if (!spi.Listen(kSpiNodePath) || !discrete.Listen(kDiscreteNodePath)) {
        fprintf(stderr, "iop_sim: cannot create the device nodes under %s\n", PlatformRoot());
        return 1;
    }
    StandInBootLoader bootLoader;
    bootLoader.Start(kI2cNodePath);
    const int commandFd = OpenCommandPort();
    LineSource scriptSource;
    if (scriptPath != nullptr && !scriptSource.Open(scriptPath)) {
        fprintf(stderr, "iop_sim: cannot open the script %s\n", scriptPath);
        return 1;
    }
    ScriptWait wait;
    wait.SkipPresentLog();
    Say("serving %s%s (%s panel)\n", PlatformRoot(), kSpiNodePath, s.twoKnobs ? "two-knob" : "single-knob");

    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    uint8_t frame[kIopFrameLongSize];
    int64_t scriptFrame = 0;  // frames sent while the script could run
    while (!g_stop && !s.quit) {
        // Connections.
        if (spi.Accept(0)) {
            Say("display connected\n");
            s.versionPending = true;
        }
        if (discrete.Accept(0)) {
            int small = 64;
            setsockopt(discrete.connFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        }

        // Input: commands from the port (at once) and the script (in order).
        char msg[512];
        ssize_t n;
        while (commandFd >= 0 && (n = recv(commandFd, msg, sizeof msg - 1, MSG_DONTWAIT)) > 0) {
            msg[n] = '\0';
            RunCommand(s, msg, false);
        }
        scriptSource.Poll(s.script);
        if (spi.Connected()) {
            while (!s.script.empty() && scriptFrame >= s.scriptWaitUntil && !wait.Pending(s) &&
                   !(s.scriptWaitTurns && (s.detents[0] != 0 || s.detents[1] != 0))) {
                s.scriptWaitTurns = false;
                // A wait that ran out drops the rest of the script.
                if (s.script.empty()) break;
                std::string line = s.script.front();
                s.script.pop_front();
                if (!wait.Start(line)) s.scriptWaitUntil = scriptFrame + RunCommand(s, line, true);
            }
        }

        // What the display wrote: "BL" asks for the boot loader.
        while (spi.Connected() && (n = spi.Receive(msg, sizeof msg - 1, 0)) > 0) {
            msg[n] = '\0';
            Say("display wrote %zd bytes%s\n", n, n == 2 && memcmp(msg, "BL", 2) == 0 ? ": boot loader request" : "");
        }
        while (discrete.Connected() && (n = discrete.Receive(msg, sizeof msg, 0)) > 0) {
            if ((msg[0] & 1) != (s.outputs & 1)) Say("fan %s\n", (msg[0] & 1) ? "on" : "off");
            s.outputs = static_cast<uint8_t>(msg[0]);
        }

        // Timed keys, and window keys released before their shortest press.
        for (int k = 1; k < kKeys; ++k) {
            if (s.keyUpFrame[k] >= 0 &&
                (s.sent >= s.keyUpFrame[k] ||
                 (s.sent - s.keyDownFrame[k] >= kPressMinFrames && MonotonicSeconds() >= s.keyUpTime[k]))) {
                s.keyDown[k] = false;
                s.keyUpFrame[k] = -1;
            }
            if (s.keyUpPending[k] && s.sent >= s.keyHeldUntil[k]) {
                s.keyDown[k] = false;
                s.keyUpPending[k] = false;
            }
        }

        // The frame.
        s.stamp += static_cast<uint32_t>(kTimeBase * kFrameSeconds);
        StepPulses(s);
        StepRamps(s);
        // A busy display that has not read the last frame yet misses this
        // one: keys, detents and script waits go by the frames it has read, so
        // a press never ends, nor a detent piles up, between two of its reads.
        if (spi.Connected() && spi.Unread() == 0) {
            int used[2];
            size_t len = BuildFrame(s, frame, used);
            if (spi.Send(frame, len)) {
                Commit(s, used);
                s.sent++;
                scriptFrame++;  // a script's waits count frames the display gets
            }
        }
        if (discrete.Connected()) {
            uint8_t state = static_cast<uint8_t>((s.pins & 0xE0) | (s.outputs & 0x1F));
            discrete.Send(&state, 1);
        }
        s.frame++;
        if (maxFrames >= 0 && s.frame >= maxFrames) break;
        SleepUntil(next);
    }

    bootLoader.Stop();
    if (commandFd >= 0) {
        close(commandFd);
        char mapped[512];
        unlink(PlatformPath(kIopSimCommandPath, mapped, sizeof mapped));
    }
    Say("stopped\n");
    return 0;
}
