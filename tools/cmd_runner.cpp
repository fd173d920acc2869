// cmd_runner: a stand-in for the unit's command runner on a PC. It listens on
// TCP 127.0.0.1 (or COCKPIT_LOCAL_HOST, see platform/net.h) at
// PlatformPort(31020) and answers each connection's request line
// ("QXEXEC <pid> [/bin/nice nice ]<command>") as the runner does:
// "QXEXEC PID <n>" and "QXEXEC EXIT", or "QXEXEC ERROR <text>".
//
// It runs one kind of command only: "aplay -q <file>", a file under the root.
// With a sound device (/dev/snd/pcmC0D0p) and Debian's aplay installed, and
// unless --no-sound is given, it starts aplay on the file (no shell); otherwise
// it only logs the line. Mixer lines ("/bin/amixer amixer ...") are logged and
// never applied: the mixer is this machine's. Anything else, a line over 127
// characters and a path leaving the root get the ERROR reply and run nothing.
//
//   cmd_runner [--root=DIR] [--no-sound] [--quiet]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/net.h"
#include "platform/paths.h"

extern char** environ;

namespace {

constexpr size_t kMaxLine = 127;
constexpr uint16_t kRunnerPort = 31020;
constexpr const char* kAplay = "/usr/bin/aplay";
constexpr const char* kSoundDevice = "/dev/snd/pcmC0D0p";

volatile sig_atomic_t g_stop = 0;
bool g_quiet = false;
bool g_sound = true;

void Log(const char* fmt, const std::string& text) {
    if (g_quiet) return;
    printf(fmt, text.c_str());
    fflush(stdout);
}

void Reply(int fd, const std::string& text) {
    const std::string line = text + "\n";
    if (send(fd, line.data(), line.size(), MSG_NOSIGNAL) < 0) return;
}

// A process that has already ended: the display's queue goes on at once.
pid_t FinishedPid() {
    pid_t p = fork();
    if (p == 0) _exit(0);
    if (p > 0) waitpid(p, nullptr, 0);
    return p;
}

// The file of a board path, when it lies inside the root and is a regular file.
bool InsideRoot(const std::string& boardPath, std::string* local) {
    if (boardPath.empty() || boardPath[0] != '/') return false;
    char mapped[PATH_MAX];
    if (PlatformPath(boardPath.c_str(), mapped, sizeof mapped) == nullptr) return false;
    char real[PATH_MAX], root[PATH_MAX];
    if (realpath(mapped, real) == nullptr || realpath(PlatformRoot(), root) == nullptr) return false;
    const std::string r = std::string(root) == "/" ? "/" : std::string(root) + "/";
    if (std::string(real).compare(0, r.size(), r) != 0) return false;
    struct stat st{};
    if (stat(real, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *local = real;
    return true;
}

// The answer to one command: the reply text (a PID reply or an ERROR reply).
std::string Run(const std::string& command) {
    if (command.rfind("/bin/amixer amixer ", 0) == 0) {
        Log("cmd_runner: mixer line logged, not applied: %s\n", command);
        return "QXEXEC PID " + std::to_string(FinishedPid());
    }
    static const std::string kPlay = "aplay -q ";
    if (command.rfind(kPlay, 0) != 0) return "QXEXEC ERROR unknown command";
    const std::string file = command.substr(kPlay.size());
    std::string local;
    if (file.find(' ') != std::string::npos || !InsideRoot(file, &local)) return "QXEXEC ERROR no such sound file";
    if (!g_sound || access(kAplay, X_OK) != 0 || access(kSoundDevice, F_OK) != 0) {
        Log("cmd_runner: no sound device, not played: %s\n", command);
        return "QXEXEC PID " + std::to_string(FinishedPid());
    }
    char* args[] = {const_cast<char*>("aplay"), const_cast<char*>("-q"), const_cast<char*>(local.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, kAplay, nullptr, nullptr, args, environ) != 0) return "QXEXEC ERROR aplay did not start";
    Log("cmd_runner: playing %s\n", local);
    return "QXEXEC PID " + std::to_string(pid);
}

// One connection: one request line.
void Serve(int fd) {
    std::string line;
    char buf[256];
    bool complete = false;
    while (!complete && line.size() <= kMaxLine + 1) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
        complete = line.find('\n') != std::string::npos;
    }
    const size_t end = line.find('\n');
    if (end == std::string::npos || end > kMaxLine) {
        Reply(fd, "QXEXEC ERROR line too long or not ended");
        return;
    }
    line.resize(end);
    // "QXEXEC <pid> " then the command, under nice when queued.
    static const std::string kKey = "QXEXEC ";
    size_t sp = line.find(' ', kKey.size());
    if (line.rfind(kKey, 0) != 0 || sp == std::string::npos) {
        Reply(fd, "QXEXEC ERROR not a request");
        return;
    }
    std::string command = line.substr(sp + 1);
    static const std::string kNice = "/bin/nice nice ";
    if (command.rfind(kNice, 0) == 0) command = command.substr(kNice.size());
    Reply(fd, Run(command));
    Reply(fd, "QXEXEC EXIT");
}

}  // namespace

int main(int argc, char** argv) {
    char why[1200];
    if (!PlatformInitRoot(&argc, argv, why, sizeof why)) {
        fprintf(stderr, "cmd_runner: %s\n", why);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--no-sound") == 0) g_sound = false;
        else if (strcmp(argv[i], "--quiet") == 0) g_quiet = true;
        else {
            fprintf(stderr, "usage: cmd_runner [--root=DIR] [--no-sound] [--quiet]\n");
            return 2;
        }
    }
    signal(SIGCHLD, SIG_IGN);  // aplay's end needs no reaping
    signal(SIGPIPE, SIG_IGN);
    struct sigaction sa{};
    sa.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    int lfd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(lfd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(PlatformPort(kRunnerPort));
    const char* host = PlatformLocalHost();
    inet_pton(AF_INET, host, &a.sin_addr);
    if (lfd < 0 || bind(lfd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lfd, 8) != 0) {
        fprintf(stderr, "cmd_runner: cannot listen on %s:%u: %s\n", host, PlatformPort(kRunnerPort), strerror(errno));
        return 1;
    }
    if (!g_quiet) {
        printf("cmd_runner: listening on %s:%u\n", host, PlatformPort(kRunnerPort));
        fflush(stdout);
    }
    while (!g_stop) {
        pollfd p{lfd, POLLIN, 0};
        if (poll(&p, 1, 500) <= 0) continue;
        int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Serve(fd);
        close(fd);
    }
    close(lfd);
    return 0;
}
