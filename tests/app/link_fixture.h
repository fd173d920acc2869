// The display link's fixture for process tests: two displays on loopback
// (units 175 and 176), each in its own root with its own simulated I/O
// processor, on one free port offset, and a listener that records what each
// unit sends.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/netlink.h"
#include "tests/support/cockpit_run.h"
#include "tests/support/test_support.h"

namespace linkfixture {

using cockpitrun::Child;
using cockpitrun::HeadlessEnv;
using cockpitrun::WaitForPath;
using testsupport::LogText;
using testsupport::ReadFile;
using testsupport::TempRoot;
using testsupport::WriteFile;


inline const std::string kSimBin = std::string(COCKPIT_BUILD_DIR) + "/tools/iop_sim";
inline const std::string kNvTool = std::string(COCKPIT_BUILD_DIR) + "/tools/nvram_tool";
constexpr int kBoundMs = 120000;  // every wait for what a display does
constexpr int kSaveBoundMs = 180000;  // the periodic settings save comes every 37 s

inline uint32_t Addr(const char* dotted) {
    in_addr a{};
    inet_pton(AF_INET, dotted, &a);
    return a.s_addr;
}

// A port offset whose link, transfer and runner ports nobody holds now.
inline int FreeOffset() { return testsupport::FreePortOffset(7); }

// A connection from the loopback address from to a display's file-transfer
// port; -1 when it could not be made.
inline int ConnectFrom(const char* from, const char* server, int port) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = Addr(from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = Addr(server);
    if (bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0 ||
        connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Sends the line on the connection and reads everything until the server
// closes it (bounded).
inline std::string Transfer(int s, const std::string& line) {
    std::string reply;
    if (send(s, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return reply;
    char buf[65536];
    pollfd p{s, POLLIN, 0};
    while (poll(&p, 1, kBoundMs) == 1) {
        const ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0) break;
        reply.append(buf, static_cast<size_t>(n));
    }
    return reply;
}

// Listens on the air-data and system ports as a third party would: the last
// baro that unit 175 broadcast in its air data (item 1), and the events each
// unit sent (the last arguments of each code).
class LinkWatch {
public:
    explicit LinkWatch(int offset) {
        for (int i = 0; i < 2; ++i) {
            fd_[i] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            int on = 1;
            setsockopt(fd_[i], SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>((i == 0 ? 50000 : 50009) + offset));
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            ok_ = ok_ && fd_[i] >= 0 && bind(fd_[i], reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        }
        thread_ = std::thread([this] { Run(); });
    }
    ~LinkWatch() {
        stop_ = true;
        thread_.join();
        for (int fd : fd_) close(fd);
    }
    bool ok() const { return ok_; }
    // Item-1 datagrams seen from 175, and the baro of the last one.
    int airCount() {
        std::lock_guard<std::mutex> l(lock_);
        return airCount_;
    }
    int32_t airBaro() {
        std::lock_guard<std::mutex> l(lock_);
        return airBaro_;
    }
    // Events of code seen from unit, and the last one's arguments.
    int events(int unit, int32_t code) {
        std::lock_guard<std::mutex> l(lock_);
        auto it = events_.find({unit, code});
        return it == events_.end() ? 0 : it->second.count;
    }
    NET_EVENT_MSG lastEvent(int unit, int32_t code) {
        std::lock_guard<std::mutex> l(lock_);
        return events_[{unit, code}].last;
    }
    // Waits until pred() holds (bounded).
    template <typename Pred>
    bool WaitFor(Pred pred, int ms = kBoundMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (pred()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return pred();
    }

private:
    struct Seen {
        int count = 0;
        NET_EVENT_MSG last{};
    };
    void Run() {
        pollfd p[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
        uint8_t buf[2048];
        while (!stop_) {
            if (poll(p, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & POLLIN)) continue;
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                const ssize_t n = recvfrom(fd_[i], buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fl);
                if (n < kNetHeaderSize || buf[0] != 6 || buf[1] != 3) continue;
                const int unit = static_cast<int>(ntohl(from.sin_addr.s_addr) & 0xFF);
                std::lock_guard<std::mutex> l(lock_);
                if (buf[3] == 1 && unit == 175 && n >= kNetHeaderSize + 56) {
                    ++airCount_;
                    memcpy(&airBaro_, buf + kNetHeaderSize + 52, 4);  // AIR_DATA.baro
                } else if (buf[3] == kNetItemEvent && n == kNetHeaderSize + 64) {
                    NET_EVENT_MSG m;
                    memcpy(&m, buf + kNetHeaderSize, sizeof m);
                    Seen& s = events_[{unit, m.code}];
                    ++s.count;
                    s.last = m;
                }
            }
        }
    }
    int fd_[2] = {-1, -1};
    bool ok_ = true;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    int airCount_ = 0;
    int32_t airBaro_ = 0;
    std::map<std::pair<int, int32_t>, Seen> events_;
    std::thread thread_;
};

// One display: its root with the link keys, the example air-data files and a
// settings record, its simulator and the program started with argument 0.
struct Display {
    Display(int unit, int other, int airMode, const std::vector<std::string>& settings) : unit(unit) {
        EXPECT_EQ(mkdir(root.Path("cfg").c_str(), 0755), 0);
        EXPECT_TRUE(WriteFile(root.Path("cfg/SYSTEM.QXD"), "NET_ENABLE, 1\nNET_IP_ADR_LOCAL, " + std::to_string(unit) +
                                                               "\nNET_IP_ADR_OTHER, " + std::to_string(other) +
                                                               "\nNET_AIR_MODE, " + std::to_string(airMode) + "\n"));
        for (const char* f : {"cfg/AIRDATA.QXD", "cfg/AIRDATA.QXC"})
            EXPECT_TRUE(WriteFile(root.Path(f), ReadFile(std::string(COCKPIT_SOURCE_DIR) + "/tools/" + f)));
        std::vector<std::string> init = {kNvTool, "init", nv(1), nv(2)};
        EXPECT_EQ(testsupport::RunProcess(init, {}, root.home(), 30000).exitCode, 0);
        if (!settings.empty()) {
            std::vector<std::string> set = {kNvTool, "set", nv(1), nv(2)};
            set.insert(set.end(), settings.begin(), settings.end());
            EXPECT_EQ(testsupport::RunProcess(set, {}, root.home(), 30000).exitCode, 0);
        }
    }
    // restart "1" skips the start-up screen.
    bool Start(const std::vector<std::string>& env, const std::vector<std::string>& simArgs,
               const std::string& restart = "0") {
        std::vector<std::string> sa = {kSimBin, "--root=" + root.root(), "--quiet"};
        sa.insert(sa.end(), simArgs.begin(), simArgs.end());
        if (!sim.Start(sa, env, root.home())) return false;
        if (!WaitForPath(root.Path("/dev/qx4spi1.0"), 60000)) return false;
        return cockpit.Start({COCKPIT_BIN, "--root=" + root.root(), restart}, HeadlessEnv(env), root.home());
    }
    void Send(const std::string& command) const {
        EXPECT_EQ(testsupport::RunProcess({kSimBin, "--root=" + root.root(), "--send", command}, {}, root.home(), 20000)
                      .exitCode,
                  0)
            << command;
    }
    std::string nv(int n) const { return root.Path("qxsnvram" + std::to_string(n)); }
    // The field's value in each of the two settings files.
    std::vector<std::string> Get(const std::string& field) const {
        std::vector<std::string> values;
        for (int n = 1; n <= 2; ++n) {
            const std::string out = root.Path("nvget.txt");
            testsupport::RunProcess({kNvTool, "get", nv(n), field}, {}, root.home(), 30000, out);
            std::string v = ReadFile(out);
            while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
            values.push_back(v);
        }
        return values;
    }
    // Waits until one of the settings files holds the value (bounded).
    bool WaitSetting(const std::string& field, int32_t value, int ms) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            for (const std::string& v : Get(field))
                if (v == std::to_string(value)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    std::string log() const { return root.Path("logs/SYSLOG.QLS"); }
    std::string heartbeat() const { return root.Path("/home/root/heartbeat"); }
    void Stop() {
        cockpit.Signal(SIGINT);
        EXPECT_TRUE(cockpit.Wait(60000)) << LogText(root);
        sim.Signal(SIGTERM);
        sim.Wait(10000);
    }

    int unit;
    TempRoot root;
    Child sim;
    Child cockpit;
};


}  // namespace linkfixture
