// Runs a test program in a network namespace of its own with its loopback up:
//   private_net <program> [args...]
// The process tests run cockpit and its peers on the programs' own ports on
// loopback; each in a namespace of its own, two of them can run at once. Where
// no namespace can be made (no privilege for it), the program runs as it is and
// its process tests take turns through their lock (tests/support/cockpit_run.h).
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool LoopbackUp() {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    if (up) {
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
        up = ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    }
    close(s);
    return up;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: private_net <program> [args...]\n");
        return 2;
    }
    const int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home >= 0 && unshare(CLONE_NEWNET) == 0) {
        if (LoopbackUp()) {
            setenv("COCKPIT_TEST_PRIVATE_NET", "1", 1);
        } else {
            fprintf(stderr, "private_net: loopback of the new namespace stays down (%s); the process tests take turns\n",
                    strerror(errno));
            if (setns(home, CLONE_NEWNET) != 0) {
                perror("private_net: back to the machine's network");
                return 2;
            }
        }
    } else {
        fprintf(stderr, "private_net: no network namespace (%s); the process tests take turns\n", strerror(errno));
    }
    if (home >= 0) close(home);
    execv(argv[1], argv + 1);
    fprintf(stderr, "private_net: %s: %s\n", argv[1], strerror(errno));
    return 127;
}
