// The display link: one air-data item received, checked and applied (through
// the socket and the dispatcher, and the gate and handler alone), and a 1 MB
// file transfer between two displays on loopback.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "attitude/airdata_sampling.h"
#include "attitude/attitude_link.h"
#include "core/dispatch.h"
#include "core/files.h"
#include "core/netlink.h"
#include "core/nvram.h"
#include "core/syslog.h"
#include "core/threads.h"
#include "core/tick.h"
#include "core/xfer.h"
#include "menus/link_setup.h"
#include "platform/net.h"
#include "platform/paths.h"

namespace {
struct LinkBenchRoot {
    std::string dir;
    LinkBenchRoot() {
        char tmpl[] = "/tmp/cockpit-linkbench-XXXXXX";
        dir = mkdtemp(tmpl);
        PlatformSetRoot(dir.c_str());
        PlatformMakeDirs("/home/root/wx/xm/srv");
        if (chdir((dir + "/home/root").c_str()) != 0) abort();
        InitSysLog();
        setenv("COCKPIT_PORT_OFFSET", std::to_string(4000 + getpid() % 10000).c_str(), 1);
    }
};
LinkBenchRoot& Root() {
    static LinkBenchRoot root;
    return root;
}

std::string AirDatagram(uint32_t seq) {
    std::string d(14 + sizeof(AIR_DATA), '\0');
    NET_HEADER h{6, 3, 1, 1, static_cast<uint16_t>(sizeof(AIR_DATA)), seq, 0};
    memcpy(d.data(), &h, sizeof h);
    // A block the receiver takes: a standard baro setting, every value in range.
    AIR_DATA air{};
    air.baro = 29921;
    memcpy(d.data() + 14, &air, sizeof air);
    return d;
}

void AsReceiver() {
    Root();
    G_netAddr.ownUnit = 175;
    G_netAddr.srcUnit = 176;
    NetSetAddress();
    // Where each received item lands, as the program registers it.
    InstallLinkHooks();
    G_modules[MOD_AIR].netMode = NET_RCV;
    G_modules[MOD_AIR].netState = 2;
    NetSetRxHandler(MOD_AIR, NetRxAir);
}
}  // namespace

static void BM_LinkGateAndHandler(benchmark::State& state) {
    AsReceiver();
    const uint32_t from = NetUnitAddress(176);
    uint32_t seq = 1;
    std::string d = AirDatagram(0);
    for (auto _ : state) {
        memcpy(d.data() + 6, &seq, 4);
        ++seq;
        benchmark::DoNotOptimize(NetReceive(MOD_AIR, reinterpret_cast<const uint8_t*>(d.data()),
                                            static_cast<int32_t>(d.size()), from));
    }
}
BENCHMARK(BM_LinkGateAndHandler);

// Datagrams sent from the source display's address, taken by one dispatcher
// pass and each handed through the gate to the air-data handler. The sender
// fills the socket with one pass's worth (kDispatchDrainCycles) outside the
// measured time, so the pass drains them all and never rests in select: the
// time shown is that of one item (receive, checks, handler).
static void BM_LinkReceiveThroughSocket(benchmark::State& state) {
    AsReceiver();
    // The manual clock only moves on (the dispatcher remembers when it last
    // served the slot, also from an earlier run of this benchmark).
    static const bool manual = [] {
        TickUseManualClock(0x100000);
        return true;
    }();
    benchmark::DoNotOptimize(manual);
    if (!NetOpenModuleSocket(MOD_AIR)) {
        state.SkipWithError("socket");
        return;
    }
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = NetUnitAddress(176);
    bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(PlatformPort(50000));
    to.sin_addr.s_addr = NetUnitAddress(175);
    uint32_t seq = 1;
    std::string d = AirDatagram(0);
    int64_t items = 0;
    bool complete = true;
    for (auto _ : state) {
        for (int i = 0; i < kDispatchDrainCycles; ++i) {
            memcpy(d.data() + 6, &seq, 4);
            ++seq;
            sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        TickAdvanceManual(kDispatchRearmTicks + 1);
        const auto start = std::chrono::steady_clock::now();
        const int handled = QXS_fileDispatch();
        const auto end = std::chrono::steady_clock::now();
        if (handled != kDispatchDrainCycles) complete = false;
        items += handled;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count() / kDispatchDrainCycles);
    }
    close(s);
    FileClose(G_modules[MOD_AIR].sockSlot);
    if (!complete) state.SkipWithError("a pass did not take every datagram");
    if (G_AirData.validCount != 40) state.SkipWithError("not applied");
    state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_LinkReceiveThroughSocket)->UseManualTime();

// 1 MB from this display's server to its own client (both ends on unit 175's
// address): the client's pauses (10 ms after each of the 256 chunks of 4096
// bytes, 1 s after the file) make 3.56 s.
static void BM_Transfer1MB(benchmark::State& state) {
    AsReceiver();
    const std::string file = Root().dir + "/home/root/wx/xm/srv/big";
    std::string data(1 << 20, 'x');
    FILE* f = fopen(file.c_str(), "wb");
    fwrite(data.data(), 1, data.size(), f);
    fclose(f);
    StartThread(THREAD_XFER_SRV, XferServ, &G_netAddr, -1);
    StartThread(THREAD_XFER_REQ, XferReq, &G_netAddr, -1);
    for (auto _ : state) {
        XferRequest(175, "/home/root/wx/xm/srv/big");
        while (!XferQueueEmpty()) usleep(1000);
    }
    XferStop();
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || st.st_size != static_cast<off_t>(data.size())) state.SkipWithError("no file");
}
BENCHMARK(BM_Transfer1MB)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
