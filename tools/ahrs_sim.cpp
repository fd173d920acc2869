// ahrs_sim: the AHRS emulator on port 0 of a running (or starting) cockpit: a
// pty linked at <root>/dev/ttyS2, with the unit's model (tools/ahrs_sim/) run
// in real time on it.
//
//   ahrs_sim --root=DIR --model=MODEL [--log=FILE] [model options]
//   ahrs_sim --root=DIR --model=vn100 --write-image=VERSION[:RECORDS]
//
// MODEL is vn100, ahrs500, uu or dynon. Every command the
// unit receives is logged with its verdict and what the unit did, to standard
// error or FILE. --write-image writes a firmware image of RECORDS HEX records
// (default 200) and the version file naming it into <root>/home/root, and ends.
// Output goes out only while the display holds the port open (its line raw);
// until then the unit talks into nothing, as a real one would.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tools/ahrs_sim/ahrs500_model.h"
#include "tools/ahrs_sim/ahrs_model.h"
#include "tools/ahrs_sim/dynon_model.h"
#include "tools/ahrs_sim/uu_model.h"
#include "tools/ahrs_sim/vn100_model.h"
#include "tools/pty_link.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
    fprintf(stderr,
            "usage: ahrs_sim --root=DIR --model=vn100|ahrs500|uu|dynon [--log=FILE] [options]\n"
            "       ahrs_sim --root=DIR --model=vn100 --write-image=VERSION[:RECORDS]\n"
            "options of vn100:\n%s"
            "options of ahrs500 (the alignment discrete is <root>/sys/class/gpio/gpio92/value):\n%s"
            "options of uu:\n%s",
            ahrssim::kVn100Usage, ahrssim::kAhrs500Usage, ahrssim::kUuUsage);
    fprintf(stderr, "options of dynon:\n%s", ahrssim::kDynonUsage);
    return 2;
}

int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void MakeParents(const std::string& path) {
    const std::string dir = path.substr(0, path.rfind('/'));
    for (size_t at = 1; at != std::string::npos; at = dir.find('/', at + 1)) mkdir(dir.substr(0, at).c_str(), 0755);
    mkdir(dir.c_str(), 0755);
}
}  // namespace

int main(int argc, char** argv) {
    std::string root, model, logPath, image;
    std::vector<std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--root=", 0) == 0) root = a.substr(7);
        else if (a.rfind("--model=", 0) == 0) model = a.substr(8);
        else if (a.rfind("--log=", 0) == 0) logPath = a.substr(6);
        else if (a.rfind("--write-image=", 0) == 0) image = a.substr(14);
        else if (a == "--help" || a == "-h") return Usage();
        else options.push_back(a);
    }
    if (root.empty() || model.empty()) return Usage();
    if (model == "ahrs500") options.push_back("--gpio92=" + root + "/sys/class/gpio/gpio92/value");
    if (model == "uu") options.push_back("--root=" + root);  // its power pin
    std::string error;
    std::unique_ptr<ahrssim::AhrsModel> unit = ahrssim::MakeAhrsModel(model, options, &error);
    if (!unit) {
        fprintf(stderr, "ahrs_sim: %s\n", error.c_str());
        return Usage();
    }
    if (!image.empty()) {
        const size_t colon = image.find(':');
        const int records = colon == std::string::npos ? 200 : atoi(image.c_str() + colon + 1);
        const std::string version = image.substr(0, colon);
        const std::string dir = root + "/home/root";
        MakeParents(dir + "/x");
        if (!ahrssim::WriteVn100Image(dir, version, records, &error)) {
            fprintf(stderr, "ahrs_sim: %s\n", error.c_str());
            return 1;
        }
        printf("ahrs_sim: firmware %s, %d records and the end record, in %s (ahrsInfo.txt names it)\n",
               version.c_str(), records, dir.c_str());
        return 0;
    }
    FILE* log = stderr;
    if (!logPath.empty()) {
        log = fopen(logPath.c_str(), "w");
        if (!log) {
            fprintf(stderr, "ahrs_sim: cannot write %s: %s\n", logPath.c_str(), strerror(errno));
            return 1;
        }
    }
    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);

    const std::unique_ptr<PtyLink> link = PtyLink::AtPort(root, 0, "ahrs_sim");
    if (!link) return 1;
    const PtyLink& pty = *link;
    fprintf(log, "ahrs_sim: %s on port 0: %s -> %s\n", model.c_str(), pty.linkPath().c_str(), pty.slaveName().c_str());
    fflush(log);

    const int64_t start = NowMs();
    bool open = false, speedWarned = false;
    size_t dropped = 0;
    char buf[4096];
    while (!g_stop) {
        pollfd p{pty.master(), POLLIN, 0};
        const int ready = poll(&p, 1, 2);
        bool got = false;
        if (ready > 0 && (p.revents & POLLIN)) {
            const ssize_t n = read(pty.master(), buf, sizeof buf);
            if (n > 0) {
                unit->Step(NowMs() - start);
                unit->Feed(std::string_view(buf, static_cast<size_t>(n)));
                got = true;
            }
        }
        // A closed slave reports a hang-up at once: wait instead of spinning.
        if (!got && ready > 0) usleep(2000);
        unit->Step(NowMs() - start);
        const std::string out = unit->Output();
        const bool nowOpen = pty.SlaveIsRaw();
        if (nowOpen != open) {
            fprintf(log, "ahrs_sim: the display %s the port\n", nowOpen ? "opened" : "closed");
            if (nowOpen && dropped) fprintf(log, "ahrs_sim: %zu bytes went to no one before\n", dropped);
            dropped = 0;
            open = nowOpen;
        }
        const unsigned speed = model == "ahrs500" ? B9600 : model == "uu" ? B57600 : B115200;
        if (open && !speedWarned && pty.SlaveSpeed() != speed) {
            fprintf(log, "ahrs_sim: warning: the display's line is not at %s baud\n",
                    speed == B9600 ? "9600" : speed == B57600 ? "57600" : "115200");
            speedWarned = true;
        }
        if (!out.empty()) {
            if (!open) dropped += out.size();
            else if (!WriteAll(pty.master(), out.data(), out.size(), 1000))
                fprintf(log, "ahrs_sim: the port does not take data: %s\n", strerror(errno));
        }
        for (const std::string& line : unit->TakeLog()) fprintf(log, "ahrs_sim: %s\n", line.c_str());
        fflush(log);
    }
    fprintf(log, "ahrs_sim: stopped\n");
    if (log != stderr) fclose(log);
    return 0;
}
