// uatwxd_stub: a stand-in for the FIS-B weather server, started by the
// display as "./uatwxd.QXE <display pid> <time offset>" (run.sh copies it to
// <root>/home/root/uatwxd.QXE). It makes the uplink pipe wx/fisb/srv/datapipe
// (below its working directory, the display's home), announces its pid on
// /home/root/fisbfifo ("uatwxd PID <pid> <offset>"), reads the uplink frames
// the display hands on (0x7E, 7, payload, CRC low byte first, 0x7E, not
// escaped), checks each frame's CRC and logs the counts into logs/SYSLOG.QLS
// every 10 s while they change, when the display closes its end of the pipe and
// at the end; it ends once the display process has gone, or on SIGTERM. It writes no
// products.
//   uatwxd.QXE DISPLAY_PID OFFSET
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "weather/gdl90.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

struct Counts {
    unsigned long frames = 0, good = 0, badCrc = 0, notUplink = 0, bytes = 0;
};

// Into the display's system log, as the servers log.
void Log(const Counts& c, const char* when) {
    FILE* f = fopen("logs/SYSLOG.QLS", "a");
    if (f == nullptr) return;
    fprintf(f, "uatwxd-INFO: uplinks %s: %lu frames (%lu good, %lu bad CRC, %lu not uplinks), %lu bytes\n", when,
            c.frames, c.good, c.badCrc, c.notUplink, c.bytes);
    fclose(f);
}

// Uplink frames as the display hands them on: flag, id 7, 3 bytes time of
// reception, 432 bytes payload, CRC (low byte first), flag; not escaped, so
// a frame is known by its length and its two flags.
constexpr size_t kFrameSize = 1 + 436 + 2 + 1;

// Takes the whole frames at the start of buf; what does not start as a frame
// is skipped byte by byte up to the next flag.
void TakeFrames(std::vector<uint8_t>& buf, Counts& c) {
    size_t at = 0;
    while (buf.size() - at >= kFrameSize) {
        if (buf[at] != 0x7E) {
            ++at;
            continue;
        }
        if (buf[at + 1] != 7 || buf[at + kFrameSize - 1] != 0x7E) {
            if (buf[at + 1] != 0x7E) ++c.notUplink;  // two flags in a row are no frame
            ++at;
            continue;
        }
        ++c.frames;
        const uint8_t* message = &buf[at + 1];
        const uint16_t crc = GDL90_Crc(message, 436);
        if (message[436] == (crc & 0xFF) && message[437] == (crc >> 8))
            ++c.good;
        else
            ++c.badCrc;
        at += kFrameSize;
    }
    buf.erase(buf.begin(), buf.begin() + static_cast<long>(at));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: uatwxd.QXE DISPLAY_PID OFFSET\n");
        return 255;
    }
    const int display = atoi(argv[1]);
    const unsigned long offset = strtoul(argv[2], nullptr, 10);
    signal(SIGTERM, OnSignal);
    signal(SIGINT, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    char why[256];
    // The display's root (COCKPIT_ROOT); its home is the working directory.
    if (!PlatformEnterRoot(nullptr, why, sizeof why)) {
        fprintf(stderr, "uatwxd_stub: %s\n", why);
        return 1;
    }
    for (const char* dir : {"wx", "wx/fisb", "wx/fisb/srv"}) mkdir(dir, 0777);
    unlink("wx/fisb/srv/datapipe");
    if (mkfifo("wx/fisb/srv/datapipe", 0666) != 0) {
        fprintf(stderr, "uatwxd_stub: cannot make wx/fisb/srv/datapipe: %s\n", strerror(errno));
        return 1;
    }
    chmod("wx/fisb/srv/datapipe", 0666);
    // Read end kept open from here on, so that the display's non-blocking
    // open for writing finds a reader.
    const int pipe = open("wx/fisb/srv/datapipe", O_RDONLY | O_NONBLOCK);
    if (pipe < 0) return 1;

    char fifo[512];
    PlatformPath("/home/root/fisbfifo", fifo, sizeof fifo);
    const int announce = open(fifo, O_WRONLY);  // waits for the display's reader
    if (announce < 0) return 0;
    char line[64];
    snprintf(line, sizeof line, "uatwxd PID %d %lu\n", static_cast<int>(getpid()), offset);
    if (write(announce, line, strlen(line)) < 0) return 0;

    Counts counts;
    std::vector<uint8_t> stream;
    unsigned long soFarBytes = 0;  // counted at the last periodic line
    bool closeLogged = true;        // nothing new since the last close
    time_t lastLog = time(nullptr);
    while (g_stop == 0 && (display <= 0 || kill(display, 0) == 0 || errno == EPERM)) {
        pollfd p{pipe, POLLIN, 0};
        if (poll(&p, 1, 200) > 0) {
            uint8_t buf[4096];
            const ssize_t n = read(pipe, buf, sizeof buf);
            if (n > 0) {
                counts.bytes += static_cast<unsigned long>(n);
                stream.insert(stream.end(), buf, buf + n);
                TakeFrames(stream, counts);
                closeLogged = false;
            }
            if (n == 0 && !closeLogged) {  // the display closed its end
                closeLogged = true;
                Log(counts, "writer closed");
            }
            if (n == 0) usleep(100000);  // no writer at the moment
        }
        if (time(nullptr) - lastLog >= 10 && counts.bytes != soFarBytes) {
            soFarBytes = counts.bytes;
            lastLog = time(nullptr);
            Log(counts, "so far");
        }
    }
    Log(counts, "end");
    close(announce);
    close(pipe);
    unlink("wx/fisb/srv/datapipe");
    return 0;
}
