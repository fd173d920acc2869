// The frame a headless cockpit saves (COCKPIT_SCREENSHOT_SECONDS) as process
// tests read it: the next whole copy after the last one read, and the softkey
// bar as a row of lit cells, which changes with every menu step.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace savedframe {

struct Frame {
    std::vector<uint8_t> rgba = std::vector<uint8_t>(640 * 480 * 4);
    bool Read(const std::string& path) { return testsupport::ReadScreenshot(path, rgba.data()); }
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 4]; }
    // Pixels of the rectangle with a channel above 160.
    int Lit(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint8_t* p = At(x, y);
                n += (p[0] > 160 || p[1] > 160 || p[2] > 160) ? 1 : 0;
            }
        return n;
    }
    // Pixels of the rectangle whose colour differs from the other frame's.
    int Differing(const Frame& other, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c)
                    if (At(x, y)[c] != other.At(x, y)[c]) {
                        ++n;
                        break;
                    }
        return n;
    }
    // The softkey bar as lit pixels per 8-pixel cell.
    std::vector<int> Bar() const {
        std::vector<int> cells;
        for (int x = 0; x < 640; x += 8) cells.push_back(Lit(x, 462, x + 8, 480));
        return cells;
    }
};

// The next copy of the saved frame written after `after` that reads whole
// (at most 60 s); a copy being written reads as damaged and is taken once done.
template <typename Shot>
bool NextShot(const std::string& path, timespec* after, Shot* out) {
    for (int i = 0; i < 1200; ++i) {
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 &&
            (st.st_mtim.tv_sec != after->tv_sec || st.st_mtim.tv_nsec != after->tv_nsec)) {
            usleep(100000);
            if (out->Read(path)) {
                *after = st.st_mtim;
                return true;
            }
        }
        usleep(50000);
    }
    return false;
}

// A frame saved later that passes check, within `frames` frames.
template <typename Shot, typename Check>
bool ShotWhere(const std::string& path, timespec* seen, Shot* shot, Check check, int frames = 20) {
    for (int i = 0; i < frames; ++i)
        if (NextShot(path, seen, shot) && check(*shot)) return true;
    return false;
}

// Presses softkey `key` through `send` (an iop_sim command) until a later frame
// shows another softkey bar, or `done` holds. A press the display missed while
// busy with a frame leaves the bar as it was and is pressed again, at most
// three times; presses are short, so that a slow display never takes one for
// a held key. `frame` holds the latest frame read.
template <typename Send, typename Done>
bool PressForNewBar(const std::string& path, timespec* seen, Frame* frame, const Send& send, int key, const Done& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::vector<int> before = frame->Bar();
        if (!send("press " + std::to_string(key) + " 0.15")) return false;
        if (ShotWhere(path, seen, frame, [&](const Frame& f) { return f.Bar() != before || done(); })) return true;
    }
    return false;
}
template <typename Send>
bool PressForNewBar(const std::string& path, timespec* seen, Frame* frame, const Send& send, int key) {
    return PressForNewBar(path, seen, frame, send, key, [] { return false; });
}

// MAP, -D->, GOTO and YES on the tapes-and-map page of the display whose
// system log is `logPath`: direct to the airport the map selects. YES waits
// for the prompt GOTO raises: a display slow to raise it would take YES as a
// key of the page under it. A failure is "<key>" with what went wrong.
template <typename Send>
std::string DirectToSelected(const std::string& path, const std::string& logPath, const Send& send) {
    timespec seen{};
    Frame frame;
    if (!NextShot(path, &seen, &frame)) return "no frame saved";
    const auto logged = [&](const char* text) { return testsupport::ReadFile(logPath).find(text) != std::string::npos; };
    const auto prompted = [&] { return logged("INTERNAL NAVIGATION? \n"); };
    const auto started = [&] { return logged("DEBUG: Map Start Route <"); };
    if (!PressForNewBar(path, &seen, &frame, send, 2)) return "MAP";
    if (!PressForNewBar(path, &seen, &frame, send, 3)) return "-D->";
    if (!PressForNewBar(path, &seen, &frame, send, 5, prompted)) return "GOTO";
    for (int i = 0; i < 600 && !prompted(); ++i) usleep(100000);
    if (!prompted()) return "GOTO: no prompt";
    if (!PressForNewBar(path, &seen, &frame, send, 1, started)) return "YES";
    return "";
}

}  // namespace savedframe
