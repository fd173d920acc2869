// satwxd's receiver link: frame splitting with the answer handling over a
// stream of data packets (0xEA, 400 data bytes each) in MB/s, against the
// receiver's few kB/s; and one housekeeping pass without a receiver.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "satwxd/xmdata.h"
#include "satwxd/xmlink.h"

namespace {

std::vector<uint8_t> DataFrames(size_t count) {
    std::vector<uint8_t> all;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> f(11 + 400 + 7, 0);
        f[4] = XM_ANS_DATA;
        f[5] = 0xD0;
        f[10] = 400 >> 8;
        f[11] = 400 & 0xFF;
        for (size_t k = 0; k < 400; ++k) f[16 + k] = static_cast<uint8_t>(k * 7 + i);
        XM_BuildFrame(f.data(), 11 + 400);
        all.insert(all.end(), f.begin(), f.end());
    }
    return all;
}

void BM_ParseDataFrames(benchmark::State& state) {
    XM_ResetState();
    XM_DataChannelReset();
    const std::vector<uint8_t> stream = DataFrames(256);
    for (auto _ : state) {
        // As the receive loop: reads of up to the free part of the buffer.
        size_t pos = 0;
        while (pos < stream.size()) {
            const size_t room = static_cast<size_t>(kXmBufferSize - G_xmLink.rxFill);
            const size_t n = std::min(room, stream.size() - pos);
            memcpy(G_xmLink.rx + G_xmLink.rxFill, stream.data() + pos, n);
            G_xmLink.rxFill += static_cast<int>(n);
            pos += n;
            benchmark::DoNotOptimize(XM_ParseFrames(G_xmLink.rx, &G_xmLink.rxFill, 0, 0, 1));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_ParseDataFrames);

void BM_HousekeepingWithoutReceiver(benchmark::State& state) {
    setenv("COCKPIT_PORT_OFFSET", "9000", 0);  // its status datagrams stay off the displays' port
    XM_ResetState();
    G_xm.displayPid = getpid();
    for (auto _ : state) benchmark::DoNotOptimize(XM_Housekeeping());
}
BENCHMARK(BM_HousekeepingWithoutReceiver);

}  // namespace
