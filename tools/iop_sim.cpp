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
// datagram socket; see PlatformIopSimCommand):
//   press N [T]     key N pressed for T seconds (default 0.1): shorter than a
//                   second, a press (an arrow key 8 to 11 is held T seconds
//                   of the display's time, since it repeats while held);
//                   otherwise held T seconds, then up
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
// "," knob 1 counter-clockwise.
//
// Keys and detents go to the display at the pace it takes them. The display
// holds one key event until its main loop has taken it, drops a detent that
// comes while one is pending or that shares a packet with a key, and adds the
// detents of every frame it reads before its next pass into one count; the
// processor of the board sends a key's change as it happens, but a pilot's
// presses are far slower than the display's passes. Here every change of the
// keys (each state in two packets, as two samples that agree) and every
// frame of detents goes out only once the display has said that it took the
// frames before ("taken N" on "/dev/iop_sim_taken", see
// PlatformIopInputTaken); meanwhile the frames carry the keys as they are. A
// press shorter than a second is one frame with the key down and up again,
// so that however far apart the display's passes come, it is a press and not
// a held key. The commands of the port keep the spacing they arrived with,
// counted from when the display took the one before; detents wait while a
// key is down (the display would drop them).
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <deque>
#include <utility>

#include "platform/devnodes.h"
#include "platform/paths.h"
#include "panel/iop_frame.h"
#include "tools/iop_sim_defaults.h"

namespace {

constexpr double kFrameSeconds = 0.025;
constexpr uint32_t kTimeBase = 32768;  // processor stamp units per second
constexpr int kKeys = 12;
constexpr double kHeldSeconds = 1.0;  // a key down longer is a held key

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

// One change of the panel, sent in a frame of its own.
struct InputStep {
    enum Kind { KeyDown, KeyUp, Tap, Detents, Hold } kind = Hold;
    int key = 0;          // KeyDown, KeyUp, Tap
    int knob = 0, n = 0;  // Detents: the count in the frame, signed
    double seconds = 0;   // Hold: how long after the change before it was taken
    double gap = 0;       // not before this long after the change before it was taken
};

struct Sim {
    bool twoKnobs = false;
    bool longFrames = false;
    char version[2] = {'1', '0'};

    int64_t frame = 0;          // frames sent since start
    int64_t sent = 0;           // frames the display has been sent

    // The keys and knobs: the changes still to go, in order, and how far the
    // display has taken them.
    std::deque<InputStep> input;
    bool changeReady = false;   // `change` goes into the next frame
    InputStep change;
    int keys = 0;               // key bits down now
    int64_t awaitFrame = 0;     // the frame that carried the last change
    int64_t taken = 0;          // frames the display has taken (its "taken N")
    double takenAt = 0;         // when it took the last change
    double lastArrival = -1;    // when the port's last command came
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
    bool quit = false;
};

double MonotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int64_t FramesFor(double seconds) {
    int64_t n = static_cast<int64_t>(std::llround(seconds / kFrameSeconds));
    return n < 1 ? 1 : n;
}

// The readings of a healthy engine at cruise with line power (each value and
// what it reads as: tools/iop_sim_defaults.h); alarms are set on purpose.
void SetDefaults(Sim& s) {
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

void Queue(Sim& s, InputStep step, double gap) {
    step.gap = gap;
    s.input.push_back(step);
}

// A press of `key` for `seconds`: shorter than a second, one frame with the
// key down and up again, except for an arrow key, which acts by how long it
// is held; then down, held, up.
void PressKey(Sim& s, int key, double seconds, double gap) {
    if (key < 1 || key >= kKeys) return;
    WarnMissingKey(s, key);
    if (seconds < kHeldSeconds && key < 8) {
        Queue(s, InputStep{InputStep::Tap, key}, gap);
        return;
    }
    Queue(s, InputStep{InputStep::KeyDown, key}, gap);
    InputStep hold{};
    hold.seconds = seconds;
    Queue(s, hold, 0);
    Queue(s, InputStep{InputStep::KeyUp, key}, 0);
}

void Turn(Sim& s, int knob, int n, bool fast, double gap) {
    if (knob < 0 || knob > 1 || n == 0) return;
    const int limit = fast ? 7 : 1;
    for (int left = n; left != 0;) {
        const int mag = std::abs(left) < limit ? std::abs(left) : limit;
        InputStep st{InputStep::Detents};
        st.knob = knob;
        st.n = left > 0 ? mag : -mag;
        Queue(s, st, left == n ? gap : 0);
        left -= st.n;
    }
}

// Window keys (X11 keysyms) onto the panel.
void WindowKey(Sim& s, unsigned sym, bool pressed, double gap) {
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
        Queue(s, InputStep{pressed ? InputStep::KeyDown : InputStep::KeyUp, key}, gap);
        return;
    }
    if (!pressed) return;
    if (sym == '=' || sym == '+' || sym == 0xFFAB) Turn(s, 0, 1, false, gap);
    else if (sym == '-' || sym == 0xFFAD) Turn(s, 0, -1, false, gap);
    else if (sym == '.') Turn(s, 1, 1, false, gap);
    else if (sym == ',') Turn(s, 1, -1, false, gap);
}

// The next change for the frame about to be built, once the display has
// taken the last one and its spacing is over (now: the clock).
void NextChange(Sim& s, double now) {
    if (s.changeReady) return;
    if (s.awaitFrame > 0) {
        if (s.taken < s.awaitFrame) return;
        s.awaitFrame = 0;
        s.takenAt = now;
    }
    while (!s.input.empty()) {
        InputStep& st = s.input.front();
        if (now < s.takenAt + st.gap) return;
        if (st.kind == InputStep::Hold) {
            if (now < s.takenAt + st.seconds) return;
            s.input.pop_front();
            continue;
        }
        if (st.kind == InputStep::Detents && s.keys != 0) {
            // Detents wait for the keys to go up: a release queued later goes first.
            auto up = std::find_if(s.input.begin(), s.input.end(),
                                   [](const InputStep& x) { return x.kind == InputStep::KeyUp; });
            if (up == s.input.end()) return;
            s.change = *up;
            s.input.erase(up);
        } else {
            s.change = st;
            s.input.pop_front();
        }
        s.changeReady = true;
        return;
    }
}

// True when every change asked for has been sent and taken.
bool InputIdle(const Sim& s) { return s.input.empty() && !s.changeReady && s.awaitFrame == 0; }

// Runs one command. Returns frames the script must wait after it (0 none).
int64_t RunCommand(Sim& s, const std::string& line, bool fromScript, double gap = 0) {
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
        PressKey(s, key, t, gap);
        return 0;
    }
    if (c == "down" || c == "up") {
        int key = static_cast<int>(a);
        if (key >= 1 && key < kKeys) {
            WarnMissingKey(s, key);
            Queue(s, InputStep{c == "down" ? InputStep::KeyDown : InputStep::KeyUp, key}, gap);
        }
        return 0;
    }
    if (c == "turn" || c == "spin") {
        Turn(s, static_cast<int>(a), static_cast<int>(b), c == "spin", gap);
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
        WindowKey(s, sym, last != nullptr && atoi(last + 1) != 0, gap);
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
size_t BuildFrame(Sim& s, uint8_t* frame) {
    memset(frame, 0, kIopFrameLongSize);
    IOP_PACKET packets[kIopPacketsPerBlock];
    static_assert(kIopPacketsPerBlock >= 7, "a version packet, a press of four, an empty and a bad one");
    int count = 0;
    if (s.versionPending) packets[count++] = IopVersionPacket(s.version[0], s.version[1]);

    // The keys as they are, or the change: a key state as two packets that
    // agree (the display takes a state once two samples in a row agree), a
    // press as the key down and up again, detents in one packet.
    const int keys = s.keys;
    auto keyPacket = [&](int bits) { packets[count++] = IopEncodeKeyPacket(bits, 0, 0, 0, 0, s.twoKnobs); };
    const InputStep& c = s.change;
    if (!s.changeReady) {
        keyPacket(keys);
    } else if (c.kind == InputStep::KeyDown || c.kind == InputStep::KeyUp) {
        const int bits = c.kind == InputStep::KeyDown ? keys | 1 << c.key : keys & ~(1 << c.key);
        keyPacket(bits);
        keyPacket(bits);
    } else if (c.kind == InputStep::Tap) {
        keyPacket(keys | 1 << c.key);
        keyPacket(keys | 1 << c.key);
        keyPacket(keys);
        keyPacket(keys);
    } else {
        int take[2] = {};
        take[c.knob] = c.knob == 1 && !s.twoKnobs ? 0 : c.n;
        packets[count++] = IopEncodeKeyPacket(keys, take[0] > 0 ? take[0] : 0, take[0] < 0 ? -take[0] : 0,
                                              take[1] > 0 ? take[1] : 0, take[1] < 0 ? -take[1] : 0, s.twoKnobs);
    }
    if (s.emptyPending > 0) packets[count++] = IOP_PACKET{{0, 0, 0, 0}};
    if (s.badPending) {
        IOP_PACKET bad = IopEncodeKeyPacket(0, 0, 0, 0, 0, s.twoKnobs);
        bad.b[3] ^= 0x5A;
        packets[count++] = bad;
    }
    IopPutPackets(frame, 0, packets, count);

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

// After a frame went out (the display's frame number s.sent): what it carried
// is used up, and a change it carried is waited for until the display took it.
void Commit(Sim& s) {
    s.versionPending = false;
    if (s.emptyPending > 0) s.emptyPending--;
    s.badPending = false;
    if (!s.changeReady) return;
    const InputStep& c = s.change;
    if (c.kind == InputStep::KeyDown) s.keys |= 1 << c.key;
    if (c.kind == InputStep::KeyUp) s.keys &= ~(1 << c.key);
    s.changeReady = false;
    s.awaitFrame = s.sent;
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

// A Unix datagram socket at the system path under the root.
int OpenPort(const char* systemPath) {
    char mapped[512];
    PlatformPath(systemPath, mapped, sizeof mapped);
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
            // Waits while a simulator that is behind has no room for it.
            if (PlatformIopSimCommandWait(argv[i + 1], 20000)) return 0;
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
    const int commandFd = OpenPort(kIopSimCommandPath);
    const int takenFd = OpenPort(kIopSimTakenPath);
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
            // A new display: it counts its frames from its start.
            s.sent = s.taken = s.awaitFrame = 0;
            s.keys = 0;
            s.changeReady = false;
        }
        if (discrete.Accept(0)) {
            int small = 64;
            setsockopt(discrete.connFd(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        }

        // How far the display has taken the frames.
        char msg[512];
        ssize_t n;
        while (takenFd >= 0 && (n = recv(takenFd, msg, sizeof msg - 1, MSG_DONTWAIT)) > 0) {
            msg[n] = '\0';
            long long frames = 0;
            if (sscanf(msg, "taken %lld", &frames) == 1 && frames > s.taken) s.taken = frames;
        }
        // Input: commands from the port (in the order and with the spacing
        // they came) and the script (in order, each once the one before has
        // been taken).
        while (commandFd >= 0 && (n = recv(commandFd, msg, sizeof msg - 1, MSG_DONTWAIT)) > 0) {
            msg[n] = '\0';
            const double now = MonotonicSeconds();
            const double gap = s.lastArrival < 0 ? 0 : now - s.lastArrival;
            s.lastArrival = now;
            RunCommand(s, msg, false, gap);
        }
        scriptSource.Poll(s.script);
        if (spi.Connected()) {
            while (!s.script.empty() && scriptFrame >= s.scriptWaitUntil && InputIdle(s) && !wait.Pending(s)) {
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

        // The frame.
        s.stamp += static_cast<uint32_t>(kTimeBase * kFrameSeconds);
        StepPulses(s);
        StepRamps(s);
        // A busy display that has not read the last frame yet misses this
        // one; a key's change or a detent goes out once the display has taken
        // the one before.
        if (spi.Connected() && spi.Unread() == 0) {
            NextChange(s, MonotonicSeconds());
            size_t len = BuildFrame(s, frame);
            if (spi.Send(frame, len)) {
                s.sent++;
                Commit(s);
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
    for (const auto& [fd, path] : {std::pair{commandFd, kIopSimCommandPath}, std::pair{takenFd, kIopSimTakenPath}}) {
        if (fd < 0) continue;
        close(fd);
        char mapped[512];
        unlink(PlatformPath(path, mapped, sizeof mapped));
    }
    Say("stopped\n");
    return 0;
}
