// vpx_box: a VP-X electrical-system controller on one serial port of a running
// (or starting) cockpit: a pty linked at the port's path. It answers the
// display's queries and configuration writes, sends its status, currents,
// flap and trim state and output status, moves its flaps and trims while jogs
// arrive, and logs every frame it receives on standard output.
//
//   vpx_box --root=DIR --port=N [--hw=1|2|3] [--script=FILE] [--input=FIFO]
//           [--unlock=HEX8] [--flash=FILE] [--boot-fault=FAULT]
//
// Asked for its boot loader (0x10/2) it waits until the port runs at 115200
// bps and answers the boot loader's commands over a 256-KB flash; '!' must
// carry the --unlock value when one is given. On 'X' it writes the flash to
// --flash (default <root>/home/root/vpx_flash.bin), says whether the image was
// read back whole, and restarts at 57600 bps. --boot-fault: silent:L (no
// answer to command letter L), signature (a wrong processor signature),
// flip:ADDR[:COUNT] (reads of byte ADDR come back flipped, COUNT times or
// always).
//
// Commands, one a line, from the script file and from standard input or the
// FIFO of --input (run.sh makes <root>/home/root/vpx_box.in):
//   fault PIN [CODE]     output PIN reports status CODE (default 8, over-current)
//   clear PIN            its status back to OK
//   starter on|off       the starter engaged (" STARTER " on the display)
//   wigwag flash|steady|off
//   silence [SECONDS]    sends nothing for a while (default an hour); talk ends it
//   zero-current on|off  reports a total current of 0
//   garbage [N]          N bytes of noise with false headers
//   bad-check [N]        the next N frames go out with a wrong check byte
//   oversize             one frame longer than the display holds
//   unknown              one frame of a class the display does not know
//   version HW [MAJ MIN] answers with this version (and sends it now)
//   label PIN TEXT       the name of output PIN
//   wait SECONDS         (script only) runs that long before the next line
// It waits until the program has opened the port before sending.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <termios.h>

#include "tools/pty_link.h"
#include "tools/vpx_box/vpx_boot_model.h"
#include "tools/vpx_box/vpx_box_model.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int Usage() {
    fprintf(stderr,
            "usage: vpx_box --root=DIR --port=N [--hw=1|2|3] [--script=FILE] [--input=FIFO] [--unlock=HEX8]\n"
            "               [--flash=FILE] [--boot-fault=silent:L|signature|flip:ADDR[:COUNT]]\n");
    return 2;
}

bool ParseBootFault(const std::string& v, vpxbox::BootOptions* o) {
    if (v == "signature") {
        o->wrongSignature = true;
        return true;
    }
    if (v.rfind("silent:", 0) == 0 && v.size() == 8) {
        o->silentOn = v[7];
        return true;
    }
    if (v.rfind("flip:", 0) == 0) {
        char* end = nullptr;
        const long at = strtol(v.c_str() + 5, &end, 0);
        if (end == v.c_str() + 5 || at < 0 || at >= static_cast<long>(vpxbox::BootLoader::kFlashSize)) return false;
        o->flipAt = static_cast<int32_t>(at);
        if (*end == ':') o->flipCount = atoi(end + 1);
        else if (*end != '\0') return false;
        return true;
    }
    return false;
}

// The flash through a temporary file, so that a reader never sees half of it.
bool WriteFlash(const std::string& path, const std::vector<uint8_t>& flash) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(flash.data()), static_cast<std::streamsize>(flash.size()));
        if (!out) return false;
    }
    return rename(tmp.c_str(), path.c_str()) == 0;
}

// The boot loader's run: after the switch request, from the port's change to
// 115200 bps until 'X'.
struct BootRun {
    std::unique_ptr<vpxbox::BootLoader> loader;
    bool fast = false;       // the display has set 115200 bps
    bool slowAgain = false;  // after 'X': output held until the port is back at 57600
};

void Flush(vpxbox::Model& m, int fd) {
    for (const std::string& line : m.TakeLog()) printf("vpx_box: %s\n", line.c_str());
    fflush(stdout);
    const std::vector<uint8_t> out = m.TakeOutput();
    if (!out.empty()) WriteAll(fd, out.data(), out.size(), 2000);
}
}  // namespace

int main(int argc, char** argv) {
    std::string root, script, input, flashPath;
    long port = -1, hw = 1;
    vpxbox::BootOptions bootOpt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const size_t eq = a.find('=');
        if (eq == std::string::npos) return Usage();
        const std::string key = a.substr(0, eq), val = a.substr(eq + 1);
        char* end = nullptr;
        if (key == "--root") root = val;
        else if (key == "--script") script = val;
        else if (key == "--input") input = val;
        else if (key == "--port") port = strtol(val.c_str(), &end, 10);
        else if (key == "--hw") hw = strtol(val.c_str(), &end, 10);
        else if (key == "--flash") flashPath = val;
        else if (key == "--unlock") {
            if (val.size() != 8) return Usage();
            bootOpt.checkUnlock = true;
            bootOpt.unlock = static_cast<uint32_t>(strtoul(val.c_str(), &end, 16));
        } else if (key == "--boot-fault") {
            if (!ParseBootFault(val, &bootOpt)) return Usage();
        } else return Usage();
        if (end != nullptr && *end != '\0') return Usage();
    }
    if (root.empty() || port < 0 || port > 4 || hw < 1 || hw > 3) return Usage();
    if (flashPath.empty()) flashPath = root + "/home/root/vpx_flash.bin";

    signal(SIGINT, OnSignal);
    signal(SIGTERM, OnSignal);
    signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<PtyLink> pty = PtyLink::AtPort(root, static_cast<int>(port), "vpx_box");
    if (!pty) return 1;
    pty->SayWaiting("vpx_box", static_cast<int>(port));
    if (!pty->WaitOpened(g_stop)) return 0;
    printf("vpx_box: VP-X type %ld on port %ld\n", hw, port);
    fflush(stdout);

    // Commands: the FIFO (opened for writing too, so that it never reads as
    // ended) or standard input; an input that ends is no longer watched.
    int commands = 0;
    if (!input.empty()) {
        commands = open(input.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (commands < 0) {
            fprintf(stderr, "vpx_box: cannot open %s: %s\n", input.c_str(), strerror(errno));
            return 1;
        }
    }
    vpxbox::Model model(static_cast<uint8_t>(hw));
    std::ifstream scriptIn;
    if (!script.empty()) scriptIn.open(script);
    BootRun boot;
    double waitUntil = 0;
    std::string stdinLine;
    auto last = std::chrono::steady_clock::now();
    while (!g_stop) {
        pollfd fds[2] = {{pty->master(), POLLIN, 0}, {commands, POLLIN, 0}};
        poll(fds, 2, 10);
        // The speed is set before the first byte at it is written: look at it
        // before the bytes are taken.
        if ((fds[0].revents & POLLIN) && boot.loader && !boot.fast && pty->SlaveSpeed() == B115200) {
            boot.fast = true;
            printf("vpx_box: boot loader at 115200 bps\n");
            fflush(stdout);
        }
        if (fds[0].revents & POLLIN) {
            uint8_t buf[512];
            const ssize_t n = read(pty->master(), buf, sizeof buf);
            // Bytes at the other speed are noise to whoever listens.
            if (n > 0 && boot.loader && boot.fast) boot.loader->Receive(buf, static_cast<size_t>(n));
            else if (n > 0 && !boot.loader && !boot.slowAgain) model.Receive(buf, static_cast<size_t>(n));
        }
        if (model.TakeBootRequest()) {
            boot.loader = std::make_unique<vpxbox::BootLoader>(bootOpt);
            boot.fast = false;
            printf("vpx_box: boot loader: waiting for 115200 bps\n");
            fflush(stdout);
        }
        if (boot.loader && !boot.fast && pty->SlaveSpeed() == B115200) {
            boot.fast = true;
            printf("vpx_box: boot loader at 115200 bps\n");
            fflush(stdout);
        }
        if (boot.loader) {
            for (const std::string& line : boot.loader->TakeLog()) printf("vpx_box: %s\n", line.c_str());
            fflush(stdout);
            const std::vector<uint8_t> out = boot.loader->TakeOutput();
            if (!out.empty()) WriteAll(pty->master(), out.data(), out.size(), 2000);
            if (boot.loader->Exited()) {
                const bool verified = boot.loader->Verified();
                const bool written = WriteFlash(flashPath, boot.loader->Flash());
                printf("vpx_box: flash %s %s (image %s)\n", written ? "written to" : "NOT written to", flashPath.c_str(),
                       verified ? "verified" : "NOT verified");
                printf("vpx_box: restarting at 57600 bps\n");
                fflush(stdout);
                boot.loader.reset();
                boot.slowAgain = true;
                model = vpxbox::Model(static_cast<uint8_t>(hw));
            }
            continue;
        }
        if (boot.slowAgain) {
            if (pty->SlaveSpeed() != B57600) {
                model.TakeOutput();
                model.TakeLog();
                continue;
            }
            boot.slowAgain = false;
            printf("vpx_box: port back at 57600 bps\n");
            fflush(stdout);
        }
        if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (fds[1].revents & POLLIN) == 0) commands = -1;
        if (fds[1].revents & POLLIN) {
            char buf[256];
            const ssize_t n = read(commands, buf, sizeof buf);
            if (n > 0) stdinLine.append(buf, static_cast<size_t>(n));
            if (n == 0) commands = -1;
            for (size_t nl; (nl = stdinLine.find('\n')) != std::string::npos; stdinLine.erase(0, nl + 1))
                model.Command(stdinLine.substr(0, nl));
        }
        const auto now = std::chrono::steady_clock::now();
        model.Step(std::chrono::duration<double>(now - last).count());
        last = now;
        std::string line;
        while (scriptIn.is_open() && model.Now() >= waitUntil && std::getline(scriptIn, line)) {
            if (line.rfind("wait", 0) == 0) waitUntil = model.Now() + atof(line.c_str() + 4);
            else model.Command(line);
        }
        Flush(model, pty->master());
    }
    printf("vpx_box: %zu frames received\n", model.FramesReceived());
    return 0;
}
